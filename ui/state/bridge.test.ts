import { describe, expect, it, vi } from "vitest";
import { desktopTransport, detectTransport, serveTransport, TOKEN_KEY } from "./bridge";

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

describe("a new token for a tab that stays open", () => {
  /** A tab's window: its address, history, session storage, event stream and hashchange. */
  function tab(hash: string) {
    const session = new Map<string, string>();
    const sources: { url: string; closed: boolean; listeners: Map<string, (e: MessageEvent) => void> }[] = [];
    const fired = new EventTarget();
    const location = { hash, pathname: "/", search: "" };
    class FakeSource {
      closed = false;
      listeners = new Map<string, (e: MessageEvent) => void>();
      constructor(public url: string) { sources.push(this); }
      addEventListener(name: string, fn: (e: MessageEvent) => void) { this.listeners.set(name, fn); }
      close() { this.closed = true; }
    }
    const fetchImpl = vi.fn(async (_url: string, _init: RequestInit) => new Response('{"ok":true,"value":null}'));
    const win = {
      location,
      history: { state: null, replaceState: (_s: unknown, _t: string, url: string) => (location.hash = url.includes("#") ? url.slice(url.indexOf("#")) : "") },
      sessionStorage: { getItem: (k: string) => session.get(k) ?? null, setItem: (k: string, v: string) => void session.set(k, v) },
      EventSource: FakeSource,
      fetch: fetchImpl,
      addEventListener: (name: string, fn: () => void) => fired.addEventListener(name, fn),
    } as unknown as Window;
    const paste = (next: string) => {
      location.hash = next;
      fired.dispatchEvent(new Event("hashchange"));
    };
    const tokenSent = () => (fetchImpl.mock.calls.at(-1)![1].headers as Record<string, string>)["X-HM-Token"];
    return { win, session, sources, paste, tokenSent, location };
  }

  it("takes the token of a pasted address, reopens the event stream with it and says so", async () => {
    const t = tab("#hmt=old");
    const transport = detectTransport(t.win)!;
    expect(t.location.hash).toBe("");
    const seen: unknown[] = [];
    transport.subscribe("update-progress", (p) => seen.push(p));
    const reconnects = vi.fn();
    transport.onReconnect!(reconnects);
    await transport.call("cmd", "state_save", {});
    expect(t.tokenSent()).toBe("old");

    t.paste("#hmt=new");
    expect(t.location.hash).toBe("");
    expect(t.session.get(TOKEN_KEY)).toBe("new");
    await transport.call("cmd", "state_save", {});
    expect(t.tokenSent()).toBe("new");
    expect(reconnects).toHaveBeenCalledTimes(1);
    expect(t.sources.map((s) => [s.url, s.closed])).toEqual([["/api/events?hmt=old", true], ["/api/events?hmt=new", false]]);
    t.sources[1].listeners.get("update-progress")!({ data: '{"done":2}' } as MessageEvent);
    expect(seen).toEqual([{ done: 2 }]);
  });

  it("ignores a fragment change without a token, or with the same one", () => {
    const t = tab("#hmt=old");
    const transport = detectTransport(t.win)!;
    const reconnects = vi.fn();
    transport.onReconnect!(reconnects);
    t.paste("#section");
    t.paste("#hmt=old");
    expect(reconnects).not.toHaveBeenCalled();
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
