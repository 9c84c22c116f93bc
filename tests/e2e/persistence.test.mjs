// The state document between the page, its local-storage mirror and the host database,
// against the real host in serve mode.

import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, afterEach, before, beforeEach, test } from "node:test";
import { hostBinary, launchBrowser, recordCommands, sleep, startHost, todayAt, until, waitForShell } from "./harness.mjs";
import { todayKey } from "./work.mjs";

const MIRROR = "hma.state.v1";
let browser;
let host;

// The pages run from 10:00 of the suite's day, so the day of the default document's log cannot
// turn while a test looks at it.
const MORNING = todayAt(10);
const DAY = todayKey(new Date(MORNING));

before(async () => {
  hostBinary();
  browser = await launchBrowser();
  await browser.context.clock.install({ time: MORNING });
});
after(async () => browser?.close());
beforeEach(async () => {
  host = await startHost();
});
afterEach(async () => host?.stop());

const saves = (calls) => calls.filter((c) => c.name === "state_save" && c.body?.key === "app_state");

test("first start: the default document is in the mirror at once and in hemiao.db a second later", async () => {
  const page = await browser.newPage();
  const calls = recordCommands(page);
  await page.goto(host.url);
  await waitForShell(page);

  const mirror = await page.evaluate((k) => localStorage.getItem(k), MIRROR);
  assert.ok(mirror, "the mirror holds a document as soon as the window is drawn");
  const doc = JSON.parse(mirror);
  assert.deepEqual(Object.keys(doc.logs), [DAY]);
  assert.equal(doc.logs[DAY].clockIn, null);
  assert.equal(doc.settings.monthlySalary, 0);

  // Start-up may write the document more than once (each write stamps a new revision); the
  // database catches up with the mirror once the writes settle.
  const stored = await until(
    async () => {
      const saved = await host.stored();
      const latest = await page.evaluate((k) => localStorage.getItem(k), MIRROR);
      return saved && saved === latest ? saved : null;
    },
    { what: "the mirror's document in the database" },
  );
  assert.deepEqual(Object.keys(JSON.parse(stored).logs), [DAY]);
  assert.ok(existsSync(host.dbFile), "hemiao.db was created in the data folder beside the program");

  const load = calls.find((c) => c.name === "state_load");
  const save = saves(calls)[0];
  assert.ok(save.at - load.at >= 900, `the save waited about a second (it came ${save.at - load.at} ms after the load)`);
  assert.ok(save.at - load.at < 3000);

  // The token went from the address bar into session storage, and the window reported ready once.
  assert.ok(!page.url().includes("hmt="), page.url());
  assert.equal(await page.evaluate(() => sessionStorage.getItem("hm.token")), host.token);
  await until(() => calls.some((c) => c.name === "app_ready"), { what: "app_ready" });
  await sleep(300);
  assert.equal(calls.filter((c) => c.name === "app_ready").length, 1);
  await page.close();
});

test("ten changes in half a second make exactly one state_save, carrying the tenth", async () => {
  const page = await browser.newPage();
  const calls = recordCommands(page);
  await page.goto(host.url);
  await waitForShell(page);
  await until(() => saves(calls).length === 1, { what: "the first save" });
  await sleep(1200);
  const before = saves(calls).length;

  await page.evaluate(async (day) => {
    for (let i = 1; i <= 10; i++) {
      window.__HM_STORE__.ops.addTask({ title: `第${i}件`, planDate: day });
      await new Promise((r) => setTimeout(r, 45));
    }
  }, DAY);
  await sleep(2500);

  const burst = saves(calls).slice(before);
  assert.equal(burst.length, 1, `saves after the burst: ${burst.length}`);
  const saved = JSON.parse(burst[0].body.value);
  assert.equal(saved.tasks.length, 10);
  assert.equal(saved.tasks[9].title, "第10件");
  assert.equal(await host.stored(), burst[0].body.value);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), MIRROR), burst[0].body.value);
  await page.close();
});

test("a database without a document takes the mirror's document and saves it", async () => {
  const page = await browser.newPage();
  // The splash page shares the origin and runs no UI script, so nothing is written yet.
  await page.goto(`${host.origin}/splash.html`);
  const old = {
    tasks: [{ id: "t_old1", title: "从镜像升级来的任务", status: "todo", priority: 2, planDate: DAY, createdAt: 1, updatedAt: 1 }],
    settings: { ownerName: "小禾" },
  };
  await page.evaluate(([k, v]) => localStorage.setItem(k, v), [MIRROR, JSON.stringify(old)]);
  assert.equal(await host.stored(), null);

  await page.goto(host.url);
  await waitForShell(page);
  const state = await page.evaluate(() => window.__HM_STORE__.state);
  assert.deepEqual(state.tasks.map((t) => t.title), ["从镜像升级来的任务"]);
  assert.equal(state.settings.monthlySalary, 12000, "an older document without a salary loads with 12000");

  const stored = JSON.parse(await until(() => host.stored(), { what: "the upgraded document in the database" }));
  assert.deepEqual(stored.tasks.map((t) => t.id), ["t_old1"]);
  assert.equal(stored.settings.ownerName, "小禾");
  await page.close();
});

test("an unreadable stored document is kept under a key of its own and the window starts afresh", async () => {
  const broken = '{"tasks": [ {"id": "t1", "title": "半截';
  assert.deepEqual(await host.command("state_save", { key: "app_state", value: broken }), { ok: true, value: null });

  const page = await browser.newPage();
  await page.goto(host.url);
  await waitForShell(page);
  assert.deepEqual(await page.evaluate(() => window.__HM_STORE__.state.tasks), []);

  const warning = await until(() => page.consoleLines.find((l) => l.startsWith("[db]") && l.includes("app_state.unreadable.")), { what: "the [db] warning" });
  const key = warning.match(/"(app_state\.unreadable\.\d+)"/)[1];
  assert.equal(await host.stored(key), broken, `the unreadable text is under ${key}`);

  const fresh = JSON.parse(await until(async () => {
    const v = await host.stored();
    return v !== broken && v;
  }, { what: "the new document in the database" }));
  assert.deepEqual(fresh.tasks, []);
  assert.equal(await host.stored(key), broken, "the kept copy is not written over");
  await page.close();
});
