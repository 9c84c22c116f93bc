import { describe, expect, it, vi } from "vitest";
import type { Answer, Transport } from "./bridge";
import { takeTokenFromAddress, TOKEN_KEY } from "./bridge";
import { Host, labelFromAddress } from "./host";

function transport(answers: Record<string, Answer>, mode: "desktop" | "serve" = "serve") {
  const calls: [string, string, Record<string, unknown>][] = [];
  const t: Transport = {
    mode,
    call: async (kind, name, args) => {
      calls.push([kind, name, args]);
      return answers[name] ?? { ok: false, error: `unknown command ${name}` };
    },
    subscribe: () => () => {},
  };
  return { t, calls };
}

const ok = (value: unknown): Answer => ({ ok: true, value });
const fail = (error: string): Answer => ({ ok: false, error });

describe("outside the host", () => {
  it("sends nothing and gives the neutral values", async () => {
    const download = vi.fn();
    const h = new Host(null, { warn: vi.fn() }, download);
    expect(h.present).toBe(false);
    expect(await h.command("hm_log", { msg: "x" })).toBeNull();
    expect(await h.stateLoad("app_state")).toBeNull();
    expect(await h.dragBegin("pet")).toBe(false);
    expect(await h.dataDir()).toBe("");
    expect(await h.openDir("/tmp")).toBe(false);
    expect(await h.update("update_check")).toBeNull();
    expect(await h.autostartGet()).toBe(false);
    expect(await h.openDefault("https://example.org")).toBe(false);
    expect(await h.windowLabel("?pet=1")).toBe("");
    expect(await h.exportFile("a.md", "text")).toEqual({ path: null });
    expect(download).toHaveBeenCalledWith("a.md", "text");
  });
});

describe("inside the host", () => {
  it("generic and state wrappers warn with the command name and give null", async () => {
    const warn = vi.fn();
    const { t } = transport({ state_load: fail("no config dir"), hm_log: fail("boom") });
    const h = new Host(t, { warn });
    expect(await h.stateLoad("app_state")).toBeNull();
    expect(warn).toHaveBeenLastCalledWith("[db] state_load failed: no config dir");
    expect(await h.command("hm_log", { msg: "x" })).toBeNull();
    expect(warn.mock.calls[1][0]).toContain("hm_log");
  });

  it("export falls back to a download under the same name after a warning", async () => {
    const warn = vi.fn();
    const download = vi.fn();
    const { t } = transport({ export_file: fail("写入失败：disk full") });
    expect(await new Host(t, { warn }, download).exportFile("周报.md", "x")).toEqual({ path: null });
    expect(warn.mock.calls[0][0]).toMatch(/^\[export\].*写入失败/);
    expect(download).toHaveBeenCalledWith("周报.md", "x");
    const good = transport({ export_file: ok("/data/导出/周报.md") });
    expect(await new Host(good.t, { warn }, download).exportFile("周报.md", "x")).toEqual({ path: "/data/导出/周报.md" });
  });

  it("an export without the byte-order mark asks the host for plain UTF-8", async () => {
    const { t, calls } = transport({ export_file: ok("/data/导出/日历.ics") });
    await new Host(t).exportFile("日历.ics", "BEGIN:VCALENDAR", false);
    await new Host(t).exportFile("a.csv", "x");
    expect(calls.map((c) => c[2])).toEqual([{ name: "日历.ics", content: "BEGIN:VCALENDAR", encoding: "utf-8" }, { name: "a.csv", content: "x" }]);
  });

  it("open_dir falls back to the default program on false or on failure", async () => {
    const a = transport({ open_dir: ok(false), open_default: ok(true) });
    expect(await new Host(a.t).openDir("/d")).toBe(true);
    expect(a.calls.map((c) => `${c[0]}:${c[1]}`)).toEqual(["cmd:open_dir", "bridge:open_default"]);
    const b = transport({ open_dir: fail("x"), open_default: ok(false) });
    expect(await new Host(b.t, { warn: vi.fn() }).openDir("/d")).toBe(false);
    const c = transport({ open_dir: ok(true) });
    expect(await new Host(c.t).openDir("/d")).toBe(true);
    expect(c.calls).toHaveLength(1);
  });

  it("drag_begin and data_dir map failures to false and empty text", async () => {
    const { t } = transport({ drag_begin: fail("x"), data_dir: fail("y") });
    const h = new Host(t, { warn: vi.fn() });
    expect(await h.dragBegin("pet")).toBe(false);
    expect(await h.dataDir()).toBe("");
  });

  it("update commands raise their failure text, said in Chinese", async () => {
    const { t } = transport({ update_check: fail("检查更新失败：timeout"), update_current: ok("1.0.0"), hm_log: ok(null) });
    const h = new Host(t);
    await expect(h.update("update_check", { channel: null })).rejects.toThrow("检查更新失败：服务器太久没回应，检查一下网络或过会儿再试");
    expect(await h.update("update_current")).toBe("1.0.0");
  });

  it("keeps the host's own words of a shown failure in the diagnostic log, once while it repeats", async () => {
    const refused = "网络连接失败：Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server";
    const answers: Record<string, Answer> = { net_request: fail(refused), hm_log: ok(null), usage_install_helper: fail("安装失败：找不到 GNOME Shell") };
    const { t, calls } = transport(answers);
    const h = new Host(t);
    const request = { url: "http://x", method: "POST", body: "{}", token: "" };
    await expect(h.netRequest(request)).rejects.toThrow("网络连接失败：服务器没有接通，过会儿再试");
    await expect(h.netRequest(request)).rejects.toThrow("网络连接失败：服务器没有接通，过会儿再试");
    const logged = () => calls.filter(([, name]) => name === "hm_log").map(([, , args]) => args.msg);
    expect(logged()).toEqual([`net_request: ${refused}`]);
    // A success in between: the same failure later is worth a line again.
    answers.net_request = ok({ status: 200, body: { code: 1 } });
    expect(await h.netRequest(request)).toEqual({ status: 200, body: { code: 1 } });
    answers.net_request = fail(refused);
    await expect(h.netRequest(request)).rejects.toThrow();
    expect(logged()).toHaveLength(2);
    // Chinese already: shown as it is, nothing to keep.
    expect(await h.installProbeHelper()).toBe("安装失败：找不到 GNOME Shell");
    expect(logged()).toHaveLength(2);
  });

  it("the window label: the bridge in desktop mode, the address in serve mode", async () => {
    const d = transport({ window_label: ok("deskcard") }, "desktop");
    expect(await new Host(d.t).windowLabel("")).toBe("deskcard");
    const broken = transport({}, "desktop");
    expect(await new Host(broken.t, { warn: vi.fn() }).windowLabel("")).toBe("");
    const s = transport({}, "serve");
    expect(await new Host(s.t).windowLabel("?widget=1")).toBe("deskcard");
    expect(s.calls).toEqual([]);
    expect(labelFromAddress("?pet=1&widget=1")).toBe("pet");
    expect(labelFromAddress("")).toBe("main");
  });
});

describe("serve-mode token", () => {
  function fakeWindow(href: string) {
    const url = new URL(href);
    const session = new Map<string, string>();
    const win = {
      location: { get hash() { return url.hash; }, get pathname() { return url.pathname; }, get search() { return url.search; } },
      sessionStorage: { getItem: (k: string) => session.get(k) ?? null, setItem: (k: string, v: string) => void session.set(k, v) },
      history: { state: null, replaceState: (_s: unknown, _t: string, u: string) => { const n = new URL(u, url); url.hash = n.hash; url.pathname = n.pathname; url.search = n.search; } },
    };
    return { win: win as unknown as Window, url, session };
  }

  it("takes hmt from the fragment into session storage and off the address bar", () => {
    const { win, url, session } = fakeWindow("http://127.0.0.1:5000/?widget=1#hmt=abc123");
    expect(takeTokenFromAddress(win)).toBe("abc123");
    expect(session.get(TOKEN_KEY)).toBe("abc123");
    expect(url.href).toBe("http://127.0.0.1:5000/?widget=1");
    expect(takeTokenFromAddress(win)).toBe("abc123");
  });

  it("finds no token in a plain page", () => {
    expect(takeTokenFromAddress(fakeWindow("http://localhost:8080/").win)).toBeNull();
  });
});
