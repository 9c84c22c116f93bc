/**
 * The host bridge. Three ways to run:
 *  - desktop: the web view's message channel `window.webkit.messageHandlers.hm`;
 *  - serve: the host's loopback HTTP server, authorised by the token from the address fragment;
 *  - browser: no host; no command is ever sent and each wrapper returns its neutral value.
 */

export type Answer = { ok: true; value: unknown } | { ok: false; error: string };
export type WindowLabel = "main" | "pet" | "deskcard" | "splash" | "";

export interface Transport {
  readonly mode: "desktop" | "serve";
  call(kind: "cmd" | "bridge", name: string, args: Record<string, unknown>): Promise<Answer>;
  subscribe(event: string, handler: (payload: unknown) => void): () => void;
  /** Tells when the transport was handed new credentials (serve mode); returns the unsubscribe function. */
  onReconnect?(listener: () => void): () => void;
}

export interface ServeTransport extends Transport {
  readonly mode: "serve";
  /** Uses another token from now on: the host started again and printed a new address. */
  setToken(token: string): void;
}

interface WebkitChannel {
  postMessage(message: { kind: string; name: string; args: Record<string, unknown> }): Promise<unknown>;
}

type HostWindow = Window & {
  webkit?: { messageHandlers?: { hm?: WebkitChannel } };
  __hmEvent?: (name: string, payload: unknown) => void;
};

export const TOKEN_KEY = "hm.token";

/** Takes `hmt` out of the fragment into session storage and out of the address bar; null without one. */
export function takeTokenFromHash(win: Window): string | null {
  const hash = win.location.hash.replace(/^#/, "");
  const params = new URLSearchParams(hash);
  const fromHash = params.get("hmt");
  if (!fromHash) return null;
  try {
    win.sessionStorage.setItem(TOKEN_KEY, fromHash);
  } catch {
    /* private mode: the token still serves this page */
  }
  params.delete("hmt");
  const rest = params.toString();
  const url = win.location.pathname + win.location.search + (rest ? `#${rest}` : "");
  win.history.replaceState(win.history.state, "", url);
  return fromHash;
}

/** The token of the fragment (taken as above), else the one this tab kept. */
export function takeTokenFromAddress(win: Window): string | null {
  const fromHash = takeTokenFromHash(win);
  if (fromHash) return fromHash;
  try {
    return win.sessionStorage.getItem(TOKEN_KEY);
  } catch {
    return null;
  }
}

function asAnswer(raw: unknown): Answer {
  const value = typeof raw === "string" ? safeParse(raw) : raw;
  if (value && typeof value === "object" && "ok" in value) {
    const a = value as { ok: unknown; value?: unknown; error?: unknown };
    return a.ok === true ? { ok: true, value: a.value ?? null } : { ok: false, error: String(a.error ?? "unknown failure") };
  }
  return { ok: false, error: "malformed answer" };
}

function safeParse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

class Listeners {
  private readonly byName = new Map<string, Set<(payload: unknown) => void>>();
  add(name: string, handler: (payload: unknown) => void): { first: boolean; remove: () => boolean } {
    let set = this.byName.get(name);
    const first = !set;
    if (!set) this.byName.set(name, (set = new Set()));
    set.add(handler);
    return {
      first,
      remove: () => {
        set!.delete(handler);
        if (set!.size === 0) {
          this.byName.delete(name);
          return true;
        }
        return false;
      },
    };
  }
  emit(name: string, payload: unknown): void {
    for (const h of [...(this.byName.get(name) ?? [])]) h(payload);
  }
}

export function desktopTransport(win: HostWindow, channel: WebkitChannel): Transport {
  const listeners = new Listeners();
  const previous = win.__hmEvent;
  win.__hmEvent = (name, payload) => {
    listeners.emit(name, payload);
    previous?.(name, payload);
  };
  return {
    mode: "desktop",
    async call(kind, name, args) {
      try {
        return asAnswer(await channel.postMessage({ kind, name, args }));
      } catch (e) {
        return { ok: false, error: errorText(e) };
      }
    },
    subscribe(event, handler) {
      return listeners.add(event, handler).remove;
    },
  };
}

export function serveTransport(win: Window, token: string, fetchImpl: typeof fetch = win.fetch.bind(win)): ServeTransport {
  const listeners = new Listeners();
  const reconnected = new Set<() => void>();
  let current = token;
  let source: EventSource | null = null;
  const attached = new Set<string>();
  const listen = (es: EventSource, event: string) =>
    es.addEventListener(event, (e) => {
      const data = (e as MessageEvent).data;
      listeners.emit(event, typeof data === "string" ? safeParse(data) : null);
    });
  const ensureSource = (): EventSource | null => {
    const ES = (win as Window & { EventSource?: typeof EventSource }).EventSource;
    if (!source && typeof ES === "function") {
      source = new ES(`/api/events?hmt=${encodeURIComponent(current)}`);
      for (const event of attached) listen(source, event);
    }
    return source;
  };
  return {
    mode: "serve",
    async call(kind, name, args) {
      try {
        const res = await fetchImpl(`/api/${kind}/${encodeURIComponent(name)}`, {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-HM-Token": current },
          body: JSON.stringify(args),
        });
        const text = await res.text();
        if (!res.ok) return { ok: false, error: `HTTP ${res.status}${text ? ` ${text}` : ""}` };
        return asAnswer(text);
      } catch (e) {
        return { ok: false, error: errorText(e) };
      }
    },
    subscribe(event, handler) {
      const entry = listeners.add(event, handler);
      const es = ensureSource();
      if (es && !attached.has(event)) {
        attached.add(event);
        listen(es, event);
      }
      return entry.remove;
    },
    setToken(next) {
      if (next === current) return;
      current = next;
      // The old stream was refused by the new host; open it again with the new token.
      if (source) {
        source.close();
        source = null;
        ensureSource();
      }
      for (const listener of [...reconnected]) listener();
    },
    onReconnect(listener) {
      reconnected.add(listener);
      return () => reconnected.delete(listener);
    },
  };
}

export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Finds the host for this page. Runs once, early: it also takes the token out of the address bar. */
export function detectTransport(win: Window | undefined = globalThis.window): Transport | null {
  if (!win) return null;
  const channel = (win as HostWindow).webkit?.messageHandlers?.hm;
  if (channel && typeof channel.postMessage === "function") return desktopTransport(win as HostWindow, channel);
  const token = takeTokenFromAddress(win);
  if (!token) return null;
  const transport = serveTransport(win, token);
  // The host started again and its new address was pasted into this tab: only the fragment
  // changed, so the page stays; it takes the new token.
  win.addEventListener("hashchange", () => {
    const next = takeTokenFromHash(win);
    if (next) transport.setToken(next);
  });
  return transport;
}
