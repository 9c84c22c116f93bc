import { describe, expect, it, vi } from "vitest";
import { asCheckResult, checkForUpdate, downloadUpdate, installUpdate, openUpdateCard, type UpdateHost } from "./updateFlow";
import { INITIAL_UPDATE_STATE, progressPercent, sizeText, updateCardModel, updateReducer, type CheckResult, type UpdateAction, type UpdateCardState } from "./updateRules";

const run = (actions: UpdateAction[], from: UpdateCardState = INITIAL_UPDATE_STATE) => actions.reduce(updateReducer, from);
const offer: CheckResult = { has: true, version: "1.2.0", size: 1572864, notes: "修了两处\n快了一点", force: false, url: "http://127.0.0.1/a.exe", sha256: "ab", signature: "cd" };

describe("size and percent", () => {
  it.each([
    [524288, "512 KB"],
    [1572864, "1.5 MB"],
    [100, "1 KB"],
    [1048576, "1.0 MB"],
    [1048575, "1024 KB"],
  ])("%d bytes read %s", (bytes, text) => expect(sizeText(bytes)).toBe(text));

  it.each([
    [{ done: 50, total: 200 }, 10, 25],
    [{ done: 995, total: 1000 }, 10, 99],
    [{ done: 1000, total: 1000 }, 10, 99],
    [{ done: 1000, total: 1000, finished: true }, 10, 100],
    [{ done: 500, total: 0 }, 37, 37],
    [{ done: 500 }, 37, 37],
  ])("%j after %d gives %d", (payload, before, after) => expect(progressPercent(before, payload)).toBe(after));
});

describe("card state and display", () => {
  it("before anything is known: the chip reads 检查中 and both versions are dashes", () => {
    const m = updateCardModel(INITIAL_UPDATE_STATE);
    expect(m).toMatchObject({ chip: { text: "检查中" }, current: "—", latest: { text: "—" }, packageLine: null, bar: null, message: null });
    expect(m.buttons.map((b) => b.label)).toEqual(["检查更新"]);
  });

  it("a quiet check shows no message; a failed quiet check says so on the chip alone", () => {
    const quiet = run([{ type: "current", version: "1.0.0" }, { type: "checkStart", quiet: true }, { type: "checked", result: { has: false, version: "1.0.0" }, quiet: true }]);
    expect(updateCardModel(quiet)).toMatchObject({ chip: { text: "已是最新" }, current: "v1.0.0", latest: { text: "v1.0.0", fresh: false }, message: null });
    const failed = run([{ type: "checkStart", quiet: true }, { type: "checkFailed", error: "连不上更新服务器：x", quiet: true }]);
    expect(failed).toEqual({ ...INITIAL_UPDATE_STATE, checked: true, checkError: "连不上更新服务器：x" });
    expect(updateCardModel(failed)).toMatchObject({ chip: { text: "检查失败", failed: true, title: "连不上更新服务器：x" }, message: null });
  });

  it("never reads 已是最新 beside a failed check, and a later good check clears the failure", () => {
    const upToDate = run([{ type: "checked", result: { has: false, version: "1.0.0" }, quiet: true }]);
    const failed = run([{ type: "checkStart", quiet: false }, { type: "checkFailed", error: "更新接口返回异常", quiet: false }], upToDate);
    expect(updateCardModel(failed)).toMatchObject({ chip: { text: "检查失败" }, message: { text: "更新接口返回异常", good: false } });
    expect(updateCardModel(run([{ type: "checkStart", quiet: false }, { type: "checked", result: { has: false, version: "1.0.0" }, quiet: false }], failed)).chip).toEqual({ text: "已是最新", fresh: false });
    // An update that is known stays on the chip when a later check fails.
    const known = run([{ type: "checked", result: offer, quiet: true }, { type: "checkFailed", error: "x", quiet: false }]);
    expect(updateCardModel(known).chip).toEqual({ text: "有新版本", fresh: true });
  });

  it("a manual check disables its button while it runs and then says what it found", () => {
    const checking = run([{ type: "checkStart", quiet: false }]);
    expect(updateCardModel(checking).buttons).toEqual([{ label: "检查中…", action: "check", disabled: true, primary: true }]);
    expect(updateCardModel(run([{ type: "checked", result: { has: false, version: "1.0.0" }, quiet: false }], checking)).message).toEqual({ text: "已经是最新版本", good: true });
    expect(updateCardModel(run([{ type: "checkFailed", error: "更新接口返回异常", quiet: false }], checking))).toMatchObject({ message: { text: "更新接口返回异常", good: false }, buttons: [{ label: "检查更新", disabled: false }] });
    expect(updateCardModel(run([{ type: "checked", result: null, quiet: false }], checking)).message).toEqual({ text: "请在桌面客户端里更新", good: false });
  });

  it("a known update shows the package size, the notes, the forced box and its two buttons", () => {
    const s = run([{ type: "checked", result: { ...offer, force: true }, quiet: false }]);
    const m = updateCardModel(s);
    expect(m).toMatchObject({ chip: { text: "有新版本", fresh: true }, latest: { text: "v1.2.0", fresh: true }, packageLine: "安装包（1.5 MB）", notes: "修了两处\n快了一点", forced: true, message: { text: "发现新版本 1.2.0", good: true } });
    expect(m.buttons.map((b) => [b.label, b.action])).toEqual([["下载更新", "download"], ["重新检查", "check"]]);
    expect(updateCardModel(run([{ type: "checked", result: { ...offer, size: 0, notes: "" }, quiet: true }])).packageLine).toBe("安装包");
    expect(updateCardModel(run([{ type: "checked", result: { ...offer, size: 0, notes: "" }, quiet: true }])).notes).toBeNull();
  });

  it("an update the system installs is told with its notes, says who installs it, and offers only a new check", () => {
    const m = updateCardModel(run([{ type: "checked", result: { ...offer, managed: true }, quiet: false }]));
    expect(m).toMatchObject({ chip: { text: "有新版本" }, latest: { text: "v1.2.0", fresh: true }, notes: "修了两处\n快了一点", managed: true });
    expect(m.buttons.map((b) => [b.label, b.action])).toEqual([["重新检查", "check"]]);
    expect(updateCardModel(run([{ type: "checkStart", quiet: false }, { type: "checked", result: { ...offer, managed: true }, quiet: true }])).buttons).toEqual([
      { label: "检查中…", action: "check", disabled: true, primary: true },
    ]);
    expect(updateCardModel(run([{ type: "checked", result: offer, quiet: true }])).managed).toBe(false);
  });

  it("walks the phase table: download, progress, ready, install, and back on failures", () => {
    const known = run([{ type: "checked", result: offer, quiet: true }]);
    const down = run([{ type: "downloadStart" }, { type: "progress", payload: { done: 10, total: 40 } }], known);
    expect(updateCardModel(down)).toMatchObject({ bar: { percent: 25, line: "正在下载 25%" }, buttons: [{ label: "下载中…", action: null, disabled: true }] });
    expect(updateCardModel(run([{ type: "progress", payload: { done: 40, total: 40 } }], down)).bar).toEqual({ percent: 99, line: "正在下载 99%" });
    expect(updateCardModel(run([{ type: "progress", payload: { done: 40 } }], down)).bar?.percent).toBe(25);

    const failed = run([{ type: "downloadFailed", error: "安装包校验失败（下载损坏或被篡改），请重试。期望 aaaaaaaaaaaa… 实际 bbbbbbbbbbbb…" }], down);
    expect(updateCardModel(failed)).toMatchObject({ bar: null, message: { good: false }, buttons: [{ label: "下载更新" }, { label: "重新检查" }] });

    const ready = run([{ type: "downloaded", path: "/tmp/hm-update/hemiao-1.2.0.exe" }], down);
    expect(updateCardModel(ready)).toMatchObject({ bar: { percent: 100, line: "下载完成，等待安装" }, message: { text: "下载完成，点「立即安装」后程序会重启", good: true }, buttons: [{ label: "立即安装并重启", action: "install" }] });
    expect(ready.path).toBe("/tmp/hm-update/hemiao-1.2.0.exe");

    const installing = run([{ type: "installStart" }], ready);
    expect(updateCardModel(installing)).toMatchObject({ bar: { percent: 100, line: "正在安装…" }, message: { text: "正在关闭程序并安装，完成后会自动重新打开…" }, buttons: [{ label: "安装中…", disabled: true }] });
    expect(run([{ type: "installFailed", error: "新版本文件不存在，请重新下载" }], installing)).toMatchObject({ phase: "ready", message: { text: "新版本文件不存在，请重新下载", good: false } });
  });

  it("ignores progress events while no download of this card runs", () => {
    const ready = run([{ type: "checked", result: offer, quiet: true }, { type: "downloadStart" }, { type: "downloaded", path: "p" }]);
    expect(run([{ type: "progress", payload: { done: 1, total: 10 } }], ready).percent).toBe(100);
    expect(run([{ type: "progress", payload: { done: 1, total: 10 } }]).percent).toBe(0);
  });
});

function fakeHost(answers: Partial<Record<string, unknown>>, present = true) {
  const handlers = new Map<string, (p: unknown) => void>();
  const calls: [string, unknown][] = [];
  const h: UpdateHost = {
    present,
    update: vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
      calls.push([name, args]);
      const a = answers[name];
      if (a instanceof Error) throw a;
      return (a ?? null) as never;
    }) as UpdateHost["update"],
    on: vi.fn((event: string, handler: (p: unknown) => void) => {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    }),
  };
  return { h, handlers, calls };
}

const collect = () => {
  let state = INITIAL_UPDATE_STATE;
  return { dispatch: (a: UpdateAction) => (state = updateReducer(state, a)), get state() { return state; } };
};

describe("card steps against the host", () => {
  it("on opening asks the version, checks quietly and listens to progress until closed", async () => {
    const { h, handlers, calls } = fakeHost({ update_current: "1.0.0", update_check: { ...offer, current: "1.0.0", channel: "paid" } });
    const c = collect();
    const off = openUpdateCard(h, c.dispatch);
    await vi.waitFor(() => expect(c.state.checked).toBe(true));
    expect(calls).toEqual([["update_current", {}], ["update_check", { channel: null }]]);
    expect(c.state).toMatchObject({ current: "1.0.0", result: { has: true, version: "1.2.0" }, message: null });
    off();
    expect(handlers.has("update-progress")).toBe(false);
  });

  it("a failing version query reads as a dash, a failing check as 检查失败", async () => {
    const { h } = fakeHost({ update_current: new Error("boom"), update_check: new Error("连不上更新服务器：refused") });
    const c = collect();
    openUpdateCard(h, c.dispatch);
    await vi.waitFor(() => expect(c.state.checked).toBe(true));
    expect(updateCardModel(c.state)).toMatchObject({ current: "—", message: null, chip: { text: "检查失败", title: "连不上更新服务器：refused" } });
  });

  it("downloads with the offer's address, digest, version and signature, then installs after the save flush", async () => {
    const { h, calls } = fakeHost({ update_download: "/tmp/hm-update/hemiao-1.2.0.exe" });
    const c = collect();
    await checkForUpdate({ ...h, update: (async () => offer) as never }, c.dispatch, false);
    await downloadUpdate(h, c.dispatch, c.state.result!);
    expect(calls).toEqual([["update_download", { url: offer.url, sha256: offer.sha256, version: "1.2.0", signature: "cd" }]]);
    expect(c.state).toMatchObject({ phase: "ready", path: "/tmp/hm-update/hemiao-1.2.0.exe" });
    const order: string[] = [];
    const watch = { later: () => {}, reload: () => {} };
    await installUpdate({ ...h, update: (async (name: string) => void order.push(name)) as never }, c.dispatch, c.state.path, async () => void order.push("flush"), "1.0.0", watch);
    expect(order).toEqual(["flush", "update_install"]);
    expect(c.state.phase).toBe("installing");
  });

  // Serve mode: the page outlives the host it installed from.
  describe("after installing, the page reloads once the new program answers", () => {
    /** A host that answers update_current with each of `answers` in turn (an Error: no answer). */
    function restartingHost(answers: (string | Error)[]) {
      const asked: string[] = [];
      const h: UpdateHost = {
        present: true,
        on: () => () => {},
        update: (async (name: string) => {
          asked.push(name);
          if (name === "update_install") return null;
          const a = answers.shift() ?? new Error("down");
          if (a instanceof Error) throw a;
          return a;
        }) as UpdateHost["update"],
      };
      return { h, asked };
    }

    async function install(answers: (string | Error)[], looks: number) {
      const { h, asked } = restartingHost(answers);
      const pending: (() => void)[] = [];
      const watch = { later: vi.fn((fn: () => void, _ms: number) => void pending.push(fn)), reload: vi.fn() };
      const c = collect();
      await installUpdate(h, c.dispatch, "/tmp/hm-update/hemiao-1.2.0.exe", async () => {}, "1.0.0", watch);
      for (let i = 0; i < looks && pending.length; i++) {
        pending.shift()!();
        await vi.waitFor(() => expect(pending.length + watch.reload.mock.calls.length).toBeGreaterThan(0));
      }
      return { reloads: watch.reload.mock.calls.length, looks: asked.filter((n) => n === "update_current").length, waits: watch.later.mock.calls.map((call) => call[1]), state: c.state };
    }

    it.each([
      ["the old program answers once more, then the new one after a gap", ["1.0.0", new Error("HTTP"), new Error("HTTP"), "1.0.0"], 4, 1, 4],
      ["the new version answers at once", ["1.2.0"], 1, 1, 1],
      ["still away", ["1.0.0", new Error("x"), new Error("x")], 3, 0, 3],
    ])("%s", async (_what, answers, looks, reloads, asked) => {
      const r = await install(answers as (string | Error)[], looks);
      expect(r.reloads).toBe(reloads);
      expect(r.looks).toBe(asked);
      expect(new Set(r.waits)).toEqual(new Set([1000]));
      expect(r.state.phase).toBe("installing");
    });

    it("a failed install waits for nothing", async () => {
      const watch = { later: vi.fn(), reload: vi.fn() };
      const { h } = fakeHost({ update_install: new Error("新版本文件不存在，请重新下载") });
      const c = collect();
      await installUpdate(h, c.dispatch, "p", async () => {}, "1.0.0", watch);
      expect(watch.later).not.toHaveBeenCalled();
      expect(c.state).toMatchObject({ phase: "ready", message: { text: "新版本文件不存在，请重新下载" } });
    });
  });

  it("without the host, download and install fail with the desktop-only text", async () => {
    const { h, calls } = fakeHost({}, false);
    const c = collect();
    await downloadUpdate(h, c.dispatch, offer);
    expect(c.state).toMatchObject({ phase: "idle", message: { text: "请在桌面客户端里更新", good: false } });
    await installUpdate(h, c.dispatch, "p", async () => {});
    expect(c.state).toMatchObject({ phase: "ready", message: { text: "请在桌面客户端里更新" } });
    expect(calls).toEqual([]);
  });
});

describe("the check result", () => {
  it("carries the release's signature to the download, and an empty one when there is none", () => {
    expect(asCheckResult({ has: true, version: "1.2.0", signature: "ab12" })?.signature).toBe("ab12");
    expect(asCheckResult({ has: true, version: "1.2.0", signature: 7 })?.signature).toBe("");
    expect(asCheckResult({ has: true, version: "1.2.0" })?.signature).toBe("");
  });

  it("is managed only when the host says so with true", () => {
    expect(asCheckResult({ has: true, version: "1.2.0", managed: true })?.managed).toBe(true);
    expect(asCheckResult({ has: true, version: "1.2.0", managed: "true" })?.managed).toBe(false);
    expect(asCheckResult({ has: true, version: "1.2.0" })?.managed).toBe(false);
  });
});
