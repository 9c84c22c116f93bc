import { describe, expect, it, vi } from "vitest";
import { desktopTransport, serveTransport } from "./bridge";

describe("serve transport", () => {
  it("posts the arguments with the token and reads the answer", async () => {
    const fetchImpl = vi.fn(async (_url: string, _init: RequestInit) => new Response('{"ok":true,"value":"text"}'));
    const t = serveTransport({} as Window, "tok", fetchImpl as unknown as typeof fetch);
    expect(await t.call("cmd", "state_load", { key: "app_state" })).toEqual({ ok: true, value: "text" });
    const [url, init] = fetchImpl.mock.calls[0];
    expect(url).toBe("/api/cmd/state_load");
    expect(init.method).toBe("POST");
    expect((init.headers as Record<string, string>)["X-HM-Token"]).toBe("tok");
    expect(JSON.parse(init.body as string)).toEqual({ key: "app_state" });
    await t.call("bridge", "open_default", { target: "https://x.org" });
    expect(fetchImpl.mock.calls[1][0]).toBe("/api/bridge/open_default");
  });

  it("turns refusals, broken answers and network errors into failures", async () => {
    const answers = [new Response("forbidden", { status: 403 }), new Response("<html>"), new Response('{"ok":false,"error":"写入失败：x"}')];
    const t = serveTransport({} as Window, "tok", (async () => answers.shift()!) as unknown as typeof fetch);
    expect(await t.call("cmd", "a", {})).toEqual({ ok: false, error: "HTTP 403 forbidden" });
    expect((await t.call("cmd", "a", {})).ok).toBe(false);
    expect(await t.call("cmd", "a", {})).toEqual({ ok: false, error: "写入失败：x" });
    const down = serveTransport({} as Window, "tok", (async () => { throw new TypeError("Failed to fetch"); }) as unknown as typeof fetch);
    expect(await down.call("cmd", "a", {})).toEqual({ ok: false, error: "Failed to fetch" });
  });

  it("subscribes through one event stream carrying the token", () => {
    const made: { url: string; listeners: Map<string, (e: MessageEvent) => void> }[] = [];
    class FakeSource {
      listeners = new Map<string, (e: MessageEvent) => void>();
      constructor(public url: string) { made.push(this); }
      addEventListener(name: string, fn: (e: MessageEvent) => void) { this.listeners.set(name, fn); }
    }
    const t = serveTransport({ EventSource: FakeSource } as unknown as Window, "a b", vi.fn() as unknown as typeof fetch);
    const got: unknown[] = [];
    t.subscribe("update-progress", (p) => got.push(p));
    const off = t.subscribe("open-desk-card", (p) => got.push(["card", p]));
    expect(made).toHaveLength(1);
    expect(made[0].url).toBe("/api/events?hmt=a%20b");
    made[0].listeners.get("update-progress")!({ data: '{"done":1,"total":2,"finished":false}' } as MessageEvent);
    made[0].listeners.get("open-desk-card")!({ data: "null" } as MessageEvent);
    off();
    made[0].listeners.get("open-desk-card")!({ data: "null" } as MessageEvent);
    expect(got).toEqual([{ done: 1, total: 2, finished: false }, ["card", null]]);
  });
});

describe("desktop transport", () => {
  it("posts {kind, name, args} to the message channel and hands out events", async () => {
    const postMessage = vi.fn(async () => ({ ok: true, value: "main" }));
    const win = {} as Window & { __hmEvent?: (n: string, p: unknown) => void };
    const t = desktopTransport(win, { postMessage });
    expect(await t.call("bridge", "window_label", {})).toEqual({ ok: true, value: "main" });
    expect(postMessage).toHaveBeenCalledWith({ kind: "bridge", name: "window_label", args: {} });
    const seen: unknown[] = [];
    const off = t.subscribe("open-desk-card", (p) => seen.push(p));
    win.__hmEvent!("open-desk-card", null);
    win.__hmEvent!("other", 1);
    off();
    win.__hmEvent!("open-desk-card", null);
    expect(seen).toEqual([null]);
  });

  it("a rejected message is a failure, not an exception", async () => {
    const t = desktopTransport({} as Window, { postMessage: async () => { throw new Error("gone"); } });
    expect(await t.call("cmd", "x", {})).toEqual({ ok: false, error: "gone" });
  });
});
