import { afterEach, describe, expect, it, vi } from "vitest";
import { readWeatherCache, WEATHER_CACHE_KEY, writeWeatherCache, type WeatherRecord } from "../../state/weatherRecord";
import { placeLabel, searchPlaces } from "./citySearch";
import { forecastUrl, geocodeUrl, getJson, placesFromSearch, recordFromForecast, roundHalfUp } from "./weatherApi";
import { adviceLine, codeIcon, codeText } from "./weatherCodes";
import { dayDate, dayLabel, tempBars } from "./weatherDisplay";
import { WeatherSource, type WeatherSourceDeps } from "./weatherSource";

const URUMQI = { city: "乌鲁木齐", lat: 43.80096, lon: 87.60046 };

/** A forecast answer as the service sends it, two days long. */
function answer(over: { current?: object; daily?: object } = {}) {
  return {
    current: { temperature_2m: -2.5, relative_humidity_2m: 40.5, apparent_temperature: -7.4, weather_code: 73, wind_speed_10m: 12.5, ...over.current },
    daily: {
      time: ["2026-02-17", "2026-02-18"],
      weather_code: [73, 0],
      temperature_2m_max: [2.5, 4.4],
      temperature_2m_min: [-8.5, -6],
      precipitation_probability_max: [80, 5],
      wind_speed_10m_max: [20.4, 9],
      sunrise: ["2026-02-17T09:12", "2026-02-18T09:10"],
      sunset: ["2026-02-17T19:30", ""],
      ...over.daily,
    },
  };
}

describe("weather codes, icons and advice", () => {
  it("reads codes as their text, unknown ones as 说不清", () => {
    expect([57, 2, 100].map(codeText)).toEqual(["冻毛雨", "多云", "说不清"]);
  });

  it("puts a line icon beside each kind of weather", () => {
    const cases: [number, string][] = [[0, "sun"], [2, "sun"], [3, "cloud"], [48, "cloud"], [51, "drop"], [67, "drop"], [82, "drop"], [71, "sparkle"], [86, "sparkle"], [95, "wind"], [99, "wind"]];
    for (const [code, icon] of cases) expect(codeIcon(code), `code ${code}`).toBe(icon);
  });

  it("picks the first matching advice line", () => {
    const cases: [Parameters<typeof adviceLine>[0], string][] = [
      [{ temp: -12, wind: 0, humidity: 50, code: 73 }, "雪天路滑又冷，出门裹厚点，走路慢半步"],
      [{ temp: 30, wind: 30, humidity: 50, code: 0 }, "风挺大，出门把帽子压好"],
      [{ temp: 36, wind: 0, humidity: 20, code: 0 }, "又热又干，水和加湿器都安排上"],
      [{ temp: -3, wind: 40, humidity: 50, code: 71 }, "下雪了，鞋别穿滑的"],
      [{ temp: 20, wind: 40, humidity: 50, code: 95 }, "打雷了，别在窗边久待，电脑记得存盘"],
      [{ temp: 20, wind: 40, humidity: 50, code: 81 }, "有雨，伞放包里，别赌它不下"],
      [{ temp: -15, wind: 0, humidity: 50, code: 0 }, "零下十几度，出门帽子围巾手套三件套"],
      [{ temp: 20, wind: 24, humidity: 50, code: 3 }, "温度舒服，开窗透气正合适"],
      [{ temp: 36, wind: 0, humidity: 25, code: 0 }, "很热，能不出门就别出门"],
    ];
    for (const [w, line] of cases) expect(adviceLine(w), JSON.stringify(w)).toBe(line);
  });
});

describe("requests", () => {
  it("asks for the forecast with the query keys in their order", () => {
    const url = new URL(forecastUrl("http://127.0.0.1:9", 43.80096, 87.60046));
    expect(url.pathname).toBe("/v1/forecast");
    expect([...url.searchParams]).toEqual([
      ["latitude", "43.80096"],
      ["longitude", "87.60046"],
      ["current", "temperature_2m,relative_humidity_2m,apparent_temperature,weather_code,wind_speed_10m"],
      ["daily", "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,wind_speed_10m_max,sunrise,sunset"],
      ["timezone", "auto"],
      ["forecast_days", "7"],
    ]);
  });

  it("searches places with the name encoded", () => {
    const url = new URL(geocodeUrl("http://127.0.0.1:9", "杭州 & 西湖"));
    expect(url.pathname).toBe("/v1/search");
    expect([...url.searchParams]).toEqual([["name", "杭州 & 西湖"], ["count", "5"], ["language", "zh"], ["format", "json"]]);
  });

  it("gives up after the time limit, on a failed status and on a body that is not JSON", async () => {
    vi.useFakeTimers();
    const never = () => new Promise<never>(() => {});
    const slow = getJson("http://x", never, 9000);
    const settled = expect(slow).rejects.toThrow(/9000 ms/);
    await vi.advanceTimersByTimeAsync(9000);
    await settled;
    vi.useRealTimers();

    const status = (ok: boolean, body: () => unknown) => async () => ({ ok, status: ok ? 200 : 503, json: async () => body() });
    await expect(getJson("http://x", status(false, () => ({})))).rejects.toThrow("HTTP 503");
    await expect(getJson("http://x", status(true, () => JSON.parse("<html>")))).rejects.toThrow();
    await expect(getJson("http://x", status(true, () => ({ a: 1 })))).resolves.toEqual({ a: 1 });
  });
});

describe("the weather record", () => {
  it("rounds halves up", () => {
    expect([2.5, -2.5, 2.49, -2.51, Number.NaN, undefined].map(roundHalfUp)).toEqual([3, -2, 2, -3, 0, 0]);
  });

  it("maps the answer into the record and its days", () => {
    const r = recordFromForecast(answer(), URUMQI, 1000);
    expect(r).toMatchObject({ ...URUMQI, temp: -2, feels: -7, humidity: 41, wind: 13, code: 73, high: 3, low: -8, updatedAt: 1000 });
    expect(r.days).toEqual([
      { date: "2026-02-17", code: 73, high: 3, low: -8, pop: 80, wind: 20, sunrise: "09:12", sunset: "19:30" },
      { date: "2026-02-18", code: 0, high: 4, low: -6, pop: 5, wind: 9, sunrise: "09:10" },
    ]);
  });

  it("leaves the rain chance out when the answer has none, and reads missing numbers as 0", () => {
    const { precipitation_probability_max: _, ...daily } = answer().daily;
    const r = recordFromForecast({ current: {}, daily: { ...daily, weather_code: [null] } }, URUMQI, 0);
    expect(r.days.map((d) => "pop" in d)).toEqual([false, false]);
    expect(r.days[1].code).toBe(0);
    expect(r).toMatchObject({ temp: 0, feels: 0, code: 0 });
    expect(recordFromForecast({ current: { temperature_2m: 5 } }, URUMQI, 0)).toMatchObject({ temp: 5, days: [], high: 0, low: 0 });
  });

  it("refuses answers that are not a forecast", () => {
    for (const bad of [null, "晴", [1, 2], {}, { error: true, reason: "x" }, { current: [], daily: {} }, { daily: { time: "2026-02-17" } }]) {
      expect(() => recordFromForecast(bad, URUMQI, 0), JSON.stringify(bad)).toThrow(/unreadable/);
    }
  });

  it("reads back only a cache with a numeric temp and a list of days", () => {
    const store = new Map<string, string>();
    const storage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) };
    writeWeatherCache(recordFromForecast(answer(), URUMQI, 5), storage);
    expect(readWeatherCache(storage)).toMatchObject({ city: "乌鲁木齐", temp: -2, updatedAt: 5 });
    for (const raw of ["{", "null", '{"temp":"3","days":[]}', '{"temp":3,"days":{}}']) {
      store.set(WEATHER_CACHE_KEY, raw);
      expect(readWeatherCache(storage), raw).toBeNull();
    }
    store.set(WEATHER_CACHE_KEY, '{"temp":3,"days":[null,{"date":"2026-02-17","high":"x"}]}');
    expect(readWeatherCache(storage)?.days).toEqual([{ date: "2026-02-17", code: 0, high: 0, low: 0, wind: 0 }]);
    const full = { getItem: () => null, setItem: () => { throw new Error("QuotaExceededError"); } };
    expect(() => writeWeatherCache(recordFromForecast(answer(), URUMQI, 5), full)).not.toThrow();
  });
});

describe("what the views print", () => {
  it("labels the days of the view and of the card", () => {
    const dates = ["2026-02-17", "2026-02-18", "2026-02-19", "2026-02-20", "2026-02-22", "2026-02-30"];
    expect(dates.map((d, i) => dayLabel(d, i, "view"))).toEqual(["今天", "明天", "后天", "周五", "周日", "—"]);
    expect(dates.slice(0, 3).map((d, i) => dayLabel(d, i, "card"))).toEqual(["今天", "明天", "周四"]);
    expect(["2026-02-07", "soon"].map(dayDate)).toEqual(["2/7", "—"]);
  });

  it("lays the bars on one scale and never draws one under 4 %", () => {
    const bars = tempBars([{ low: -10, high: 10 }, { low: 0, high: 30 }, { low: 5, high: 5 }]);
    expect(bars.map((b) => [b.left, b.width])).toEqual([[0, 50], [25, 75], [37.5, 4]]);
    expect(bars.map((b) => b.color)).toEqual(["#6ea6bf", "var(--lemon)", "#6ea6bf"]);
    expect(tempBars([{ low: 3, high: 3 }])).toEqual([{ left: 0, width: 4, color: "#6ea6bf" }]);
    expect(tempBars([{ low: -5, high: -1 }, { low: 12, high: 20 }, { low: 20, high: 28 }]).map((b) => b.color)).toEqual(["var(--sky)", "var(--brand)", "var(--mint)"]);
  });
});

/** A source over a fake service and an in-memory cache, with a clock the test moves. */
function sourceWith(service: (place: { lat: number; lon: number }) => Promise<unknown>) {
  let now = 1_000_000;
  let cache: WeatherRecord | null = null;
  const requests: { lat: number; lon: number }[] = [];
  const deps: WeatherSourceDeps = {
    fetchForecast: (p) => {
      requests.push({ lat: p.lat, lon: p.lon });
      return service(p);
    },
    readCache: () => cache,
    writeCache: (r) => void (cache = r),
    clock: () => now,
  };
  return {
    requests,
    deps,
    make: () => new WeatherSource(deps),
    advance: (ms: number) => void (now += ms),
    get cache() {
      return cache;
    },
  };
}

describe("the weather source", () => {
  afterEach(() => vi.useRealTimers());

  it("serves a fresh cache for the same place, within 0.04°, for 20 minutes", async () => {
    const w = sourceWith(async () => answer());
    const first = w.make();
    await first.show(URUMQI);
    expect(first.getSnapshot()).toMatchObject({ status: "ok", record: { temp: -2 } });

    const second = w.make(); // the dashboard opened again
    await second.show(URUMQI);
    w.advance(10 * 60_000);
    await w.make().show({ ...URUMQI, lat: URUMQI.lat + 0.04, lon: URUMQI.lon - 0.04 });
    expect(w.requests).toHaveLength(1);
    expect(second.getSnapshot().status).toBe("ok");

    w.advance(10 * 60_000); // 20 minutes after the answer
    await w.make().show(URUMQI);
    await w.make().show({ ...URUMQI, lat: URUMQI.lat + 0.06 });
    expect(w.requests).toHaveLength(3);
  });

  it("refresh always asks", async () => {
    const w = sourceWith(async () => answer());
    const s = w.make();
    await s.show(URUMQI);
    await s.refresh();
    expect(w.requests).toHaveLength(2);
  });

  it("after a failure shows the cache of any age and place, else nothing", async () => {
    let up = true;
    const w = sourceWith(async () => (up ? answer() : Promise.reject(new Error("down"))));
    await w.make().show(URUMQI);
    up = false;
    w.advance(3 * 3600_000);
    const s = w.make();
    const states: string[] = [];
    s.subscribe(() => states.push(s.getSnapshot().status));
    await s.show({ city: "北京", lat: 39.9042, lon: 116.4074 });
    expect(states).toEqual(["loading", "error"]);
    expect(s.getSnapshot().record).toMatchObject({ city: "乌鲁木齐", temp: -2 });

    const none = sourceWith(async () => "<html>oops</html>").make();
    await none.show(URUMQI);
    expect(none.getSnapshot()).toEqual({ status: "error", record: null });
  });

  it("keeps a good cache when the answer is unreadable", async () => {
    let body: unknown = answer();
    const w = sourceWith(async () => body);
    const s = w.make();
    await s.show(URUMQI);
    body = { current: "none" };
    await s.refresh();
    expect(s.getSnapshot()).toMatchObject({ status: "error", record: { temp: -2 } });
    expect(w.cache?.temp).toBe(-2);
  });

  it("drops answers that come after the view has gone or after the city changed", async () => {
    const pending: ((v: unknown) => void)[] = [];
    const w = sourceWith(() => new Promise((resolve) => pending.push(resolve)));
    const gone = w.make();
    const load = gone.show(URUMQI);
    gone.detach();
    pending[0](answer());
    await load;
    expect(gone.getSnapshot().status).toBe("loading");
    expect(w.cache).toBeNull();

    const moved = w.make();
    const before = moved.show(URUMQI);
    const after = moved.show({ city: "上海", lat: 31.2304, lon: 121.4737 });
    pending[2](answer({ current: { temperature_2m: 9 } }));
    pending[1](answer({ current: { temperature_2m: -20 } }));
    await Promise.all([before, after]);
    expect(moved.getSnapshot().record).toMatchObject({ city: "上海", temp: 9 });
  });
});

describe("city search", () => {
  const hangzhou = { results: [{ name: "杭州", admin1: "浙江", country: "中国", latitude: 30.29, longitude: 120.16 }, { name: "杭州湾", latitude: 30.3, longitude: 121.1 }] };

  it("sends nothing for a blank or overlong text", async () => {
    const geocode = vi.fn(async () => hangzhou);
    expect(await searchPlaces("   ", geocode)).toEqual({ kind: "skipped" });
    expect(await searchPlaces("杭".repeat(200), geocode)).toEqual({ kind: "none" });
    expect(geocode).not.toHaveBeenCalled();
  });

  it("lists the places found, says so when there are none, and reports a failed request", async () => {
    const found = await searchPlaces(" 杭州 ", async (name) => (name === "杭州" ? hangzhou : {}));
    expect(found.kind === "found" && found.places.map(placeLabel)).toEqual(["杭州 · 浙江 中国", "杭州湾"]);
    expect(await searchPlaces("火星", async () => ({}))).toEqual({ kind: "none" });
    expect(await searchPlaces("杭州", async () => { throw new Error("offline"); })).toEqual({ kind: "failed" });
    expect(await searchPlaces("杭州", async () => ({ results: "x" }))).toEqual({ kind: "failed" });
  });

  it("leaves out places without coordinates", () => {
    expect(placesFromSearch({ results: [{ name: "无处", latitude: "30" }, { latitude: 1, longitude: 2 }, null] })).toEqual([]);
  });
});
