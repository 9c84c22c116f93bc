// A loopback stand-in for the forecast and geocoding services: it answers /v1/forecast and
// /v1/search the way the public services do, records every request, and can be stopped to
// play "the network is down".

import { createServer } from "node:http";

/** Seven days of weather starting at `start` (YYYY-MM-DD), warm enough for the "有点暖" line. */
export function forecastAnswer({ start = "2026-02-17", temp = 22.4, code = 2 } = {}) {
  const dates = Array.from({ length: 7 }, (_, i) => {
    const d = new Date(`${start}T00:00:00Z`);
    d.setUTCDate(d.getUTCDate() + i);
    return d.toISOString().slice(0, 10);
  });
  return {
    latitude: 43.8,
    longitude: 87.6,
    current: { time: `${start}T10:00`, temperature_2m: temp, relative_humidity_2m: 38, apparent_temperature: temp - 1.6, weather_code: code, wind_speed_10m: 11.5 },
    daily: {
      time: dates,
      weather_code: [code, 0, 3, 61, 71, 95, 1],
      temperature_2m_max: [25.5, 24, 19, 14, 3, 18, 21],
      temperature_2m_min: [12.5, 11, 9, 6, -4, 7, 10],
      precipitation_probability_max: [10, 0, 20, 80, 60, 70, 5],
      wind_speed_10m_max: [18, 12, 9, 22, 30, 16, 10],
      sunrise: dates.map((d) => `${d}T08:41`),
      sunset: dates.map((d) => `${d}T19:02`),
    },
  };
}

export async function startWeatherServer({ forecast = forecastAnswer(), places = { results: [] } } = {}) {
  const requests = [];
  const sockets = new Set();
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    requests.push({ path: url.pathname, query: [...url.searchParams] });
    // The page runs on the host's origin; the real services allow any origin too.
    const headers = { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" };
    if (url.pathname === "/v1/forecast") res.writeHead(200, headers).end(JSON.stringify(forecast));
    else if (url.pathname === "/v1/search") res.writeHead(200, headers).end(JSON.stringify(places));
    else res.writeHead(404, headers).end('{"error":true}');
  });
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    requests,
    forecasts: () => requests.filter((r) => r.path === "/v1/forecast"),
    /** Stops listening and cuts open connections: further requests fail at once. */
    async stop() {
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
    },
  };
}
