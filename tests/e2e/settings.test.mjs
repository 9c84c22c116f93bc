// The settings view against the real host in serve mode: fields, switches and their commands,
// start-at-login, the data section, and that the last change reaches the database before
// the window goes away or the program quits.

import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hostBinary, launchBrowser, recordCommands, sleep, startHost, startStaticServer, until, waitForShell } from "./harness.mjs";

let browser;
let host;
let files;

before(async () => {
  hostBinary();
  files = mkdtempSync(join(tmpdir(), "hm-e2e-files-"));
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
  rmSync(files, { recursive: true, force: true });
});

async function openSettings(h = host) {
  const page = await browser.newPage();
  const calls = recordCommands(page);
  await page.goto(h.url);
  await waitForShell(page);
  await page.getByRole("button", { name: "设置", exact: true }).click();
  await page.getByTestId("settings").waitFor();
  return { page, calls };
}

const settings = (page) => page.evaluate(() => window.__HM_STORE__.state.settings);
const storedDoc = async (h = host) => JSON.parse(await h.stored());
const ops = (page, fn, ...args) => page.evaluate(([f, a]) => window.__HM_STORE__.ops[f](...a), [fn, args]);
const sent = (calls, name) => calls.filter((c) => c.name === name).length;
/** The page's UTC date, which names a backup file. */
const utcDay = (page) => page.evaluate(() => new Date().toISOString().slice(0, 10));
/** The backup's name on the days the page saw around an export (one day, or two across UTC midnight). */
const backupNames = (...days) => days.map((day) => `禾苗助手备份-${day}.json`);

/** Every native dialog the page opens (none should): each is dismissed and its text kept. */
function noNativeDialogs(page) {
  const shown = [];
  page.on("dialog", (d) => {
    shown.push(`${d.type()}: ${d.message()}`);
    void d.dismiss();
  });
  return shown;
}

test("number fields store what their rule gives, as the user types", async () => {
  const { page } = await openSettings();
  // The end hour goes to 24 first, so that every start hour below ends before it.
  const cases = [
    ["workEndHour", "30", 24],
    ["workStartHour", "25", 23], ["workStartHour", "7.6", 8], ["workStartHour", "", 0],
    ["workEndHour", "", 1], ["workEndHour", "30", 24],
    ["waterEveryMin", "3", 10], ["waterEveryMin", "242", 240], ["waterEveryMin", "47", 47],
    ["workDaysPerMonth", "0", 1],
  ];
  for (const [key, typed, stored] of cases) {
    await page.getByTestId(`settings.${key}`).fill(typed);
    assert.equal((await settings(page))[key], stored, `${key} ← "${typed}"`);
  }
  // Leaving a field shows what was stored.
  await page.getByTestId("settings.workStartHour").fill("25");
  await page.getByTestId("settings.workStartHour").blur();
  assert.equal(await page.getByTestId("settings.workStartHour").inputValue(), "23");

  // A minus typed into the salary keeps it, keystroke by keystroke.
  await page.getByRole("button", { name: "8k" }).click();
  const salary = page.getByTestId("settings.monthlySalary");
  await salary.click();
  await page.keyboard.type("-5");
  assert.equal((await settings(page)).monthlySalary, 8000);
  assert.equal(await salary.inputValue(), "-5");
  await salary.blur();
  assert.equal(await salary.inputValue(), "8000");
  // Focus selects the text, so typing replaces it.
  await salary.click();
  await page.keyboard.type("7500");
  assert.equal((await settings(page)).monthlySalary, 7500);
  assert.equal(await page.getByRole("button", { name: "8k" }).getAttribute("aria-pressed"), "false");
  await page.getByRole("button", { name: "8k" }).click();
  assert.equal(await page.getByRole("button", { name: "8k" }).getAttribute("aria-pressed"), "true");

  await page.getByTestId("settings.workDaysPerMonth").fill("20");
  await page.getByTestId("settings.workStartHour").fill("9");
  await page.getByTestId("settings.workEndHour").fill("18");
  assert.match(await page.getByTestId("settings.pay").innerText(), /日薪\s*¥400\.00\s*时薪\s*¥44\.44\s*每分钟\s*¥0\.74\s*每秒\s*¥0\.01/);

  await page.getByRole("button", { name: "深色 · 林夜" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
  await page.getByRole("button", { name: "浅色 · 晨光" }).click();
  await page.close();
});

test("the desktop switches send their commands; the pet switch off leaves the in-window pet on", async () => {
  const { page, calls } = await openSettings();
  await ops(page, "updateSettings", { deskPetEnabled: true, petEnabled: true, deskCardEnabled: true });
  // The shell shows the desk windows at start; count what the clicks add.
  await sleep(300);
  const before = Object.fromEntries(["show_pet_window", "hide_pet_window", "show_card_window", "hide_card_window"].map((n) => [n, sent(calls, n)]));
  const more = (name) => sent(calls, name) - before[name];
  const petSwitch = page.getByTestId("settings.deskPetSwitch");
  // Serve mode has no pet window: the switch says it is the desktop program's, and zi stays in the page.
  assert.equal(await petSwitch.innerText(), "桌面版里叫到桌面 · 点我收走");
  await page.getByTestId("layer.pet").waitFor({ state: "attached" });

  await petSwitch.click();
  await until(() => more("hide_pet_window") === 1, { what: "hide_pet_window" });
  assert.deepEqual([(await settings(page)).deskPetEnabled, (await settings(page)).petEnabled], [false, true]);
  assert.equal(await petSwitch.innerText(), "桌面版里收起 · 点我叫出");
  await page.getByTestId("layer.pet").waitFor({ state: "attached" });

  await petSwitch.click();
  await until(() => more("show_pet_window") === 1, { what: "show_pet_window" });
  // Nothing to call out here: the button says it is the desktop program's.
  assert.equal(await page.getByRole("button", { name: "现在叫出来" }).isDisabled(), true);
  assert.equal((await settings(page)).deskPetEnabled, true);

  await page.getByTestId("settings.deskCardSwitch").click();
  await until(() => more("hide_card_window") === 1, { what: "hide_card_window" });
  assert.equal((await settings(page)).deskCardEnabled, false);
  // Serve mode has no native card window: the card opens as a web window of its own.
  const [popup] = await Promise.all([page.waitForEvent("popup"), page.getByTestId("settings.openCard").click()]);
  assert.equal(new URL(popup.url()).search, "?widget=1");
  await popup.close();
  assert.equal((await settings(page)).deskCardEnabled, true);
  await page.getByTestId("settings.deskCardSwitch").click();
  await page.getByTestId("settings.deskCardSwitch").click();
  await until(() => more("show_card_window") === 1, { what: "show_card_window" });

  await page.getByRole("button", { name: "显示便利签" }).click();
  assert.equal((await settings(page)).deskCardShowSticky, false);
  await page.getByTestId("settings.deskCardOpacity").fill("0.6");
  assert.equal((await settings(page)).deskCardOpacity, 0.6);
  assert.match(await page.getByTestId("settings.deskCard").innerText(), /卡片不透明度 · 60%/);

  await ops(page, "updateSettings", { wallpaper: "https://example.invalid/a.jpg" });
  assert.equal(await page.getByTestId("settings.wallpaperStatus").innerText(), "已设置");
  await page.getByRole("button", { name: "恢复默认背景" }).click();
  assert.equal(await page.getByTestId("settings.wallpaperStatus").innerText(), "默认晨光");
  assert.equal((await settings(page)).wallpaper, null);

  // A browser tab has no window to hide: nothing offers to try it.
  assert.equal(await page.getByRole("button", { name: "试一下缩到托盘" }).count(), 0);
  await page.close();
});

test("start-at-login switches through the bridge and shows what the platform reports", async () => {
  const { page, calls } = await openSettings();
  const entry = join(host.folder, "autostart", "cn.hemiao.hmdesktop.desktop");
  const toggle = page.getByTestId("settings.autostart");
  assert.equal(await toggle.innerText(), "开机自启 · 已关闭");
  assert.equal(await page.getByTestId("settings.hostStatus").innerText(), "服务模式：托盘、桌面桌宠和桌面卡片窗口只有桌面版才有；开机自启会在开机时启动桌面版。");

  await toggle.click();
  await page.getByText("开机自启 · 已开启").waitFor();
  assert.equal(await page.getByTestId("settings.resultText").innerText(), "开机自启已开启");
  assert.ok(existsSync(entry), "the start-at-login entry was written");
  const bridge = calls.filter((c) => c.kind === "bridge").map((c) => [c.name, c.body]);
  assert.deepEqual(bridge.slice(-2), [["autostart_set", { on: true }], ["autostart_get", {}]]);

  await toggle.click();
  await page.getByText("开机自启 · 已关闭").waitFor();
  assert.equal(await page.getByTestId("settings.resultText").innerText(), "开机自启已关闭");
  assert.ok(!existsSync(entry));
  await page.close();
});

test("export then import of the file brings the settings back; the data box shows the folder", async () => {
  const { page, calls } = await openSettings();
  await ops(page, "updateSettings", { ownerName: "王姐", monthlySalary: 9000, theme: "dark", cityName: "杭州", cityLat: 30.29, cityLon: 120.16 });
  await ops(page, "addTask", { title: "写方案", planDate: "2026-03-05" });

  const dataDir = join(host.folder, "data");
  assert.equal(await page.getByTestId("settings.dataLocation").innerText(), dataDir);
  await page.route("**/api/cmd/open_dir", (route) => route.fulfill({ contentType: "application/json", body: '{"ok":true,"value":true}' }));
  await page.getByTestId("settings.openFolder").click();
  await until(() => calls.some((c) => c.name === "open_dir"), { what: "open_dir" });
  assert.deepEqual(calls.find((c) => c.name === "open_dir").body, { path: dataDir });

  const before = await utcDay(page);
  await page.getByTestId("settings.export").click();
  const line = page.getByTestId("settings.resultText");
  await line.waitFor();
  const text = await line.innerText();
  const names = backupNames(before, await utcDay(page));
  const name = names.find((n) => text === `已导出到：${join(dataDir, "导出", n)}`);
  assert.ok(name, text);
  const exported = readFileSync(text.replace("已导出到：", ""), "utf8").replace(/^\uFEFF/, "");
  assert.match(exported, /^\{\n {2}"tasks": \[/, "indented by two spaces");

  await ops(page, "updateSettings", { ownerName: "别人", monthlySalary: 100, theme: "light", cityName: "北京" });
  await ops(page, "addTask", { title: "另一件事", planDate: "2026-03-05" });
  // The import asks first, naming what it replaces; 算了 leaves everything as it is.
  const chooseBackup = async () => {
    await page.getByTestId("settings.importFile").setInputFiles(text.replace("已导出到：", ""));
    await page.getByTestId("confirm").waitFor();
    return page.getByTestId("confirm").locator("p").allInnerTexts();
  };
  assert.deepEqual(await chooseBackup(), [`用「${name}」替换现在的数据？`, "现在的 2 条任务和全部设置都会换成备份里的，导入后还能撤销。"]);
  await page.getByTestId("confirm.cancel").click();
  assert.equal((await settings(page)).ownerName, "别人");
  await chooseBackup();
  assert.equal(await page.getByTestId("confirm.ok").innerText(), "替换");
  await page.getByTestId("confirm.ok").click();
  await page.getByText("导入成功，数据已替换").waitFor();
  assert.equal(await page.getByTestId("settings.importFile").inputValue(), "", "the chooser is emptied");
  assert.deepEqual(await settings(page), JSON.parse(exported).settings);
  assert.deepEqual((await page.evaluate(() => window.__HM_STORE__.state.tasks)).map((t) => t.title), ["写方案"]);
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
  await until(async () => (await storedDoc()).settings.ownerName === "王姐", { what: "the imported document in the database" });
  await ops(page, "updateSettings", { theme: "light" });
  await page.close();
});

test("bad files are refused with the reason and change nothing, in the page or the database", async () => {
  const { page } = await openSettings();
  await ops(page, "updateSettings", { ownerName: "留着" });
  await until(async () => (await storedDoc()).settings.ownerName === "留着", { what: "the document before the imports" });
  const before = await host.stored();
  const inPage = await page.evaluate(() => JSON.stringify(window.__HM_STORE__.state));

  const big = join(files, "big.json");
  writeFileSync(big, Buffer.alloc(50 * 1024 * 1024, 0x20));
  const bad = [
    ["no-tasks.json", JSON.stringify({ projects: [], settings: { ownerName: "坏" } }), "缺少任务列表（tasks）"],
    ["not-json.json", "这不是 JSON", "不是 JSON 文件"],
    ["broken-task.json", JSON.stringify({ tasks: [{ id: "t1", title: "好的", status: "todo", priority: 2 }, { title: 3 }], settings: { ownerName: "坏" } }), "第 2 条任务的 id 缺失或类型不对"],
  ];
  for (const [file, content, reason] of bad) {
    writeFileSync(join(files, file), content);
    await page.getByTestId("settings.importFile").setInputFiles(join(files, file));
    await until(async () => (await page.getByTestId("settings.resultDetail").count()) && (await page.getByTestId("settings.resultDetail").innerText()) === reason, { what: `the refusal of ${file}` });
    assert.equal(await page.getByTestId("settings.resultText").innerText(), "导入失败，文件格式不对");
    assert.equal(await page.getByTestId("settings.importFile").inputValue(), "");
  }
  await page.getByTestId("settings.importFile").setInputFiles(big);
  await page.getByText("文件有 50.0 MB，备份不会这么大（上限 20 MB）").waitFor();

  assert.equal(await page.evaluate(() => JSON.stringify(window.__HM_STORE__.state)), inPage);
  await sleep(1300);
  assert.equal(await host.stored(), before, "the database still holds the document from before");
  await page.close();
});

test("clearing asks first, then empties the records and keeps every setting", async () => {
  const { page } = await openSettings();
  await ops(page, "updateSettings", { ownerName: "老板", monthlySalary: 20000, theme: "dark", cityName: "成都", waterEveryMin: 30 });
  await ops(page, "addTask", { title: "一件事", planDate: "2026-03-05" });
  await ops(page, "addProject", "项目甲", "#6ba348");
  await ops(page, "addGroup", "分类乙", "#6ba348");
  await ops(page, "addNote", "随手一记");
  await ops(page, "addSticky", "便利签", "lemon");
  await ops(page, "addSession", { id: "f1", taskId: null, durationMin: 25, startedAt: 1, endedAt: 2, interruptions: 0 });
  await ops(page, "saveWeeklyLog", "2026-03-02", "周报");
  const kept = await settings(page);
  const whole = await page.evaluate(() => JSON.stringify(window.__HM_STORE__.state));

  const native = noNativeDialogs(page);
  await page.getByTestId("settings.clear").click();
  const ask = page.getByTestId("confirm");
  assert.equal(await ask.getByText("会清空所有任务、日志、项目和便利签，只保留设置。确定吗？").count(), 1);
  // The safe answer has the focus: Enter refuses, and so does Escape.
  await page.keyboard.press("Enter");
  await ask.waitFor({ state: "detached" });
  await page.getByTestId("settings.clear").click();
  await page.keyboard.press("Escape");
  await ask.waitFor({ state: "detached" });
  assert.equal(await page.evaluate(() => JSON.stringify(window.__HM_STORE__.state)), whole, "refusing changes nothing");

  await page.getByTestId("settings.clear").click();
  await ask.getByRole("button", { name: "清空" }).click();
  await page.getByText("已清空，回到干净状态").waitFor();
  assert.deepEqual(native, [], "no native dialog was shown");
  const doc = await page.evaluate(() => window.__HM_STORE__.state);
  assert.deepEqual(doc.settings, kept);
  for (const key of ["tasks", "projects", "groups", "notes", "stickies", "sessions"]) assert.deepEqual(doc[key], [], key);
  assert.deepEqual(doc.weeklyLogs, {});
  assert.equal(Object.keys(doc.logs).length, 1);
  assert.match(await page.getByTestId("settings.summary").innerText(), /任务\s*0 条\s*项目\s*0 个\s*日志\s*1 天\s*随手记\s*0 条\s*番茄\s*0 个/);
  await until(async () => (await storedDoc()).tasks.length === 0, { what: "the cleared document in the database" });
  await ops(page, "updateSettings", { theme: "light" });
  await page.close();
});

test("a change made just before the page goes away reaches the database", async () => {
  const { page } = await openSettings();
  await until(() => host.stored(), { what: "a document in the database" });
  await page.getByTestId("settings.ownerName").fill("刚改的");
  // Well within the second the save would otherwise wait; at start the database wins over the mirror.
  await page.reload();
  await waitForShell(page);
  assert.equal((await settings(page)).ownerName, "刚改的", "the reloaded window read the flushed save from the database");
  await page.close();
});

test("quitting asks first and flushes the pending save before quit_app", async () => {
  const own = await startHost();
  try {
    const { page, calls } = await openSettings(own);
    const native = noNativeDialogs(page);
    await page.getByRole("button", { name: "彻底退出程序" }).click();
    const ask = page.getByTestId("confirm");
    assert.equal(await ask.getByText("确定彻底退出禾苗桌面助手吗？").count(), 1);
    await ask.getByRole("button", { name: "不退出" }).click();
    await ask.waitFor({ state: "detached" });
    await sleep(200);
    assert.equal(sent(calls, "quit_app"), 0);

    await page.getByTestId("settings.ownerName").fill("最后一笔");
    await page.getByRole("button", { name: "彻底退出程序" }).click();
    await ask.getByRole("button", { name: "退出", exact: true }).click();
    await until(() => sent(calls, "quit_app") === 1, { what: "quit_app" });
    assert.deepEqual(native, [], "no native dialog was shown");
    const save = calls.findLastIndex((c) => c.name === "state_save" && c.body.value.includes("最后一笔"));
    assert.ok(save >= 0 && save < calls.findIndex((c) => c.name === "quit_app"), "the save went out before quit_app");
    await page.close();
    await own.stop({ keep: true });

    const again = await startHost({ dir: own.folder });
    try {
      assert.equal((await storedDoc(again)).settings.ownerName, "最后一笔");
    } finally {
      await again.stop();
    }
  } finally {
    rmSync(own.folder, { recursive: true, force: true });
  }
});

test("in an ordinary browser: the texts say so, the card opens as a window and the export downloads", async () => {
  const web = await startStaticServer();
  const page = await browser.newPage();
  try {
    await page.goto(web.origin);
    await waitForShell(page);
    await page.getByRole("button", { name: "设置", exact: true }).click();
    assert.equal(await page.getByTestId("settings.hostStatus").innerText(), "现在跑在浏览器里，托盘与自启要打包成桌面版后才生效。");
    assert.equal(await page.getByTestId("settings.autostart").innerText(), "开机自启 · 已关闭");
    assert.ok(await page.getByRole("button", { name: "彻底退出程序" }).isDisabled());
    assert.equal(await page.getByTestId("settings.dataLocation").innerText(), "data \\ hemiao.db");
    assert.equal(await page.getByTestId("settings.openFolder").count(), 0);

    const card = page.getByTestId("update.card");
    assert.equal(await card.getByTestId("update.current").innerText(), "—");
    await card.getByRole("button", { name: "检查更新" }).click();
    assert.equal(await card.getByTestId("update.message").innerText(), "请在桌面客户端里更新");

    await page.evaluate(() => window.__HM_STORE__.ops.updateSettings({ deskCardEnabled: false }));
    const [popup] = await Promise.all([page.waitForEvent("popup"), page.getByTestId("settings.openCard").click()]);
    assert.equal(new URL(popup.url()).search, "?widget=1");
    assert.equal(await popup.evaluate(() => window.name), "hma-desk-card");
    assert.equal((await settings(page)).deskCardEnabled, true);
    await popup.close();

    const before = await utcDay(page);
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("settings.export").click()]);
    const name = download.suggestedFilename();
    assert.ok(backupNames(before, await utcDay(page)).includes(name), name);
    assert.equal(await page.getByTestId("settings.resultText").innerText(), `已下载：${name}`);
    assert.ok(!web.requests.some((p) => p.startsWith("/api/")), "no command was sent");
  } finally {
    await page.close();
    await web.close();
  }
});

test("idle detection is off until switched on, and the host gets each choice", async () => {
  const { page, calls } = await openSettings();
  const idleCalls = () => calls.filter((c) => c.name === "usage_idle").map((c) => c.body.minutes);
  const status = () => page.evaluate(async () => {
    const token = sessionStorage.getItem("hm.token");
    const r = await fetch("/api/cmd/usage_status", { method: "POST", headers: { "X-HM-Token": token }, body: "{}" });
    return (await r.json()).value;
  });
  assert.equal((await settings(page)).idleDetect, false);
  await until(() => idleCalls().includes(0), { what: "the setting handed over at start" });
  assert.equal(await page.getByTestId("settings.idleAfter.10").isDisabled(), true);

  await page.getByTestId("settings.idleDetect").click();
  await until(() => idleCalls().at(-1) === 5, { what: "usage_idle 5" });
  assert.equal((await status()).idle_after_min, 5);
  await page.getByTestId("settings.idleAfter.10").click();
  await until(() => idleCalls().at(-1) === 10, { what: "usage_idle 10" });
  assert.deepEqual(await settings(page).then((s) => [s.idleDetect, s.idleAfterMin]), [true, 10]);
  assert.equal((await status()).idle_after_min, 10);

  await page.getByTestId("settings.idleDetect").click();
  await until(() => idleCalls().at(-1) === 0, { what: "usage_idle 0" });
  await page.close();
});
