// The pet and card windows beside the main window, in serve mode.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, recordCommands, sleep, startHost, until, waitForShell } from "./harness.mjs";

let browser;
let host;

before(async () => {
  hostBinary();
  browser = await launchBrowser();
  host = await startHost();
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const withToken = (path) => `${host.origin}${path}#hmt=${host.token}`;

test("a change in the main window reaches the card within about 3.5 s; the card never saves", async () => {
  const main = await browser.newPage();
  await main.goto(host.url);
  await waitForShell(main);
  await until(() => host.stored(), { what: "the first save" });

  const card = await browser.newPage();
  const cardCalls = recordCommands(card);
  await card.goto(withToken("/?widget=1"));
  await card.getByTestId("card").waitFor();
  assert.equal(await card.locator('[data-testid="shell"]').count(), 0);

  const started = Date.now();
  await main.evaluate(() => window.__HM_STORE__.ops.addSticky("贴到桌面卡片上"));
  await card.waitForFunction(
    () => window.__HM_STORE__.state.stickies.some((s) => s.content === "贴到桌面卡片上"),
    null,
    { timeout: 5000, polling: 100 },
  );
  const took = Date.now() - started;
  assert.ok(took < 4000, `the card followed after ${took} ms`);

  await sleep(3000);
  assert.ok(cardCalls.filter((c) => c.name === "state_load").length >= 2, "the card polls the database");
  assert.deepEqual(cardCalls.filter((c) => c.name === "state_save" || c.name === "app_ready"), []);
  await card.close();
  await main.close();
});

test("?pet=1 shows the pet view, which sends no app_ready and keeps no store", async () => {
  const pet = await browser.newPage();
  const calls = recordCommands(pet);
  await pet.goto(withToken("/?pet=1"));
  await pet.getByTestId("pet").waitFor();
  await sleep(500);
  assert.equal(await pet.evaluate(() => window.__HM_STORE__ === undefined), true);
  assert.deepEqual(calls.map((c) => c.name), ["state_load"]);
  await pet.close();
});
