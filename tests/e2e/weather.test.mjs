// Weather against a loopback forecast service: the dashboard card, the seven-day view, the
// 20-minute cache, and what both show once the service is down.

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, startHost, waitForShell } from "./harness.mjs";
import { startWeatherServer } from "./weather-server.mjs";

let browser;
let host;
let weather;

before(async () => {
  hostBinary();
  weather = await startWeatherServer();
  // The per-user config.json points the host (and through the page it serves, the UI) at it.
  const folder = mkdtempSync(join(tmpdir(), "hm-e2e-weather-"));
  mkdirSync(join(folder, "cn.hemiao.hmdesktop"));
  writeFileSync(join(folder, "cn.hemiao.hmdesktop", "config.json"), JSON.stringify({ weather_base: weather.base, geocode_base: weather.base }));
  host = await startHost({ dir: folder });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await host?.stop();
  await weather?.stop().catch(() => {});
});

const text = (page, id) => page.getByTestId(id).innerText();

test("the card and the seven-day view show the forecast, then the cache once the service is down", async () => {
  const page = await browser.newPage();
  await page.goto(host.url);
  await waitForShell(page);

  const card = page.getByTestId("weather.card");
  await card.getByTestId("weather.temp").waitFor();
  assert.equal(await card.getByTestId("weather.temp").innerText(), "22°");
  assert.equal(await card.getByTestId("weather.city").innerText(), "乌鲁木齐");
  assert.equal(await card.getByTestId("weather.advice").innerText(), "有点暖，多喝两口水");
  assert.match(await card.innerText(), /多云\s*13° \/ 26° · 体感 21°/);
  assert.match(await card.innerText(), /今天[\s\S]*26°\/13°[\s\S]*明天[\s\S]*24°\/11°[\s\S]*周四[\s\S]*19°\/9°/);
  assert.match(await card.innerText(), /38%[\s\S]*12 km\/h[\s\S]*换城市[\s\S]*七天预报/);
  assert.equal(await card.getByTestId("weather.cacheNote").count(), 0);
  assert.equal(await card.getAttribute("title"), "点开看未来七天");
  const [asked] = weather.forecasts();
  assert.deepEqual(asked.query.slice(0, 2), [["latitude", "43.80096"], ["longitude", "87.60046"]]);

  // The whole card opens the seven-day view; the fresh cache answers it without a request.
  await card.click({ position: { x: 30, y: 120 } });
  await page.getByTestId("weather.view").waitFor();
  assert.equal(await text(page, "section.subtitle"), "乌鲁木齐 · 数据来自 open-meteo，只读、不上报");
  const rows = page.getByTestId("weather.day");
  assert.equal(await rows.count(), 7);
  assert.match(await rows.nth(0).innerText(), /今天\s*2\/17[\s\S]*多云[\s\S]*13°[\s\S]*26°[\s\S]*降水 10%[\s\S]*18 km\/h/);
  assert.match(await rows.nth(3).innerText(), /周五\s*2\/20[\s\S]*小雨/);
  assert.match(await text(page, "weather.current"), /湿度 38%\s*风速 12 km\/h\s*08:41 日出 · 19:02 日落/);
  await page.getByRole("button", { name: "回工作台" }).click();
  await card.getByTestId("weather.temp").waitFor();
  assert.equal(weather.forecasts().length, 1);

  // The service goes away: a refresh keeps the last forecast and says it is the cache.
  await weather.stop();
  await card.getByTestId("weather.refresh").click();
  await card.getByTestId("weather.cacheNote").waitFor();
  assert.equal(await card.getByTestId("weather.cacheNote").innerText(), "· 现在显示的是上次缓存");
  assert.equal(await card.getByTestId("weather.temp").innerText(), "22°");
  assert.equal(await page.getByTestId("section.title").innerText(), "工作台"); // refresh did not open the view

  await page.getByTestId("nav.weather").click();
  await page.getByTestId("weather.refresh").click();
  await page.getByTestId("weather.cacheNote").waitFor();
  assert.equal(await text(page, "weather.cacheNote"), "网络异常，显示的是上次缓存");
  assert.equal(await rows.count(), 7);

  // A new city without network: the old forecast under the new name, marked as cache.
  await page.evaluate(() => window.__HM_STORE__.ops.updateSettings({ cityName: "北京", cityLat: 39.9042, cityLon: 116.4074 }));
  await page.getByTestId("nav.dashboard").click();
  await card.getByTestId("weather.cacheNote").waitFor();
  assert.equal(await card.getByTestId("weather.city").innerText(), "北京");
  assert.equal(await card.getByTestId("weather.temp").innerText(), "22°");
  await page.close();
});

test("without any forecast the card says so instead of staying blank", async () => {
  const page = await browser.newPage();
  await page.goto(host.url);
  await waitForShell(page);
  await page.evaluate(() => localStorage.removeItem("hma.weather.v1"));
  await page.reload();
  await page.getByTestId("weather.empty").filter({ hasText: "天气没连上，点右上角再试一次" }).waitFor();
  await page.close();
});
