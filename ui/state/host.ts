/**
 * The command wrappers the views use. Outside the host nothing is sent and each wrapper
 * gives its neutral value (null, false or ""); `exportFile` then goes straight to a download.
 */

import { detectTransport, type Transport, type WindowLabel } from "./bridge";
import { plainFailure } from "./failureWords";
import { windowKind } from "./windowKind";

export type Logger = Pick<Console, "warn">;

export type SaveOutcome = { ok: true } | { ok: false; error: string };

/** A command's value, or its failure as the user reads it (`plainFailure`). */
export type CommandOutcome<T> = { ok: true; value: T } | { ok: false; error: string };

export interface ExportOutcome {
  /** Full path of the file the host wrote, or null when the text went to a browser download. */
  path: string | null;
}

/** Starts a browser download of `url` under the given file name through a temporary link. */
export function downloadUrl(url: string, name: string, doc: Document | undefined = globalThis.document): void {
  if (!doc) return;
  const a = doc.createElement("a");
  a.href = url;
  a.download = name;
  a.style.display = "none";
  doc.body.appendChild(a);
  a.click();
  a.remove();
}

/** Offers a text as a browser download under the given file name. */
export function downloadText(name: string, content: string, doc: Document | undefined = globalThis.document): void {
  if (!doc) return;
  const url = URL.createObjectURL(new Blob([content], { type: "text/plain;charset=utf-8" }));
  downloadUrl(url, name, doc);
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

const LABEL_OF_KIND = { main: "main", pet: "pet", card: "deskcard" } as const;

/** Window label from the page address: ?pet=1 → pet, ?widget=1 → deskcard, else main. */
export function labelFromAddress(search: string): WindowLabel {
  return LABEL_OF_KIND[windowKind("", search)];
}

/** The host's version, build day (YYYY-MM-DD, UTC) and commit. */
export interface BuildInfo {
  version: string;
  date: string;
  commit: string;
}

export function asBuildInfo(v: unknown): BuildInfo | null {
  if (typeof v !== "object" || v === null) return null;
  const r = v as Record<string, unknown>;
  if (typeof r.version !== "string" || typeof r.date !== "string" || typeof r.commit !== "string") return null;
  return { version: r.version, date: r.date, commit: r.commit };
}

export class Host {
  /** The last failure of each command written to the diagnostic log. */
  private readonly lastLogged = new Map<string, string>();

  constructor(
    private readonly transport: Transport | null,
    private readonly log: Logger = console,
    private readonly download: (name: string, content: string) => void = downloadText,
  ) {}

  /** True inside the host (desktop or serve mode). */
  get present(): boolean {
    return this.transport !== null;
  }

  get mode(): "desktop" | "serve" | "browser" {
    return this.transport?.mode ?? "browser";
  }

  /** Generic wrapper: the result, or null after a console warning naming the command. */
  async command<T = unknown>(name: string, args: Record<string, unknown> = {}, area = "host"): Promise<T | null> {
    if (!this.transport) return null;
    const answer = await this.transport.call("cmd", name, args);
    if (answer.ok) return answer.value as T;
    this.log.warn(`[${area}] ${name} failed: ${answer.error}`);
    return null;
  }

  stateLoad(key: string): Promise<string | null> {
    return this.command<string>("state_load", { key }, "db");
  }

  /** Saves a text under a key; the outcome says whether it reached the database (a failure is also logged). */
  async stateSave(key: string, value: string): Promise<SaveOutcome> {
    if (!this.transport) return { ok: false, error: "没有宿主" };
    const answer = await this.transport.call("cmd", "state_save", { key, value });
    if (answer.ok) {
      this.lastLogged.delete("state_save");
      return { ok: true };
    }
    this.log.warn(`[db] state_save failed: ${answer.error}`);
    // The host's own words stay in the outcome: the save banner tells a refused token by them.
    this.shown("state_save", answer.error);
    return { ok: false, error: answer.error };
  }

  async dragBegin(which: string): Promise<boolean> {
    return (await this.command<boolean>("drag_begin", { which })) === true;
  }

  /**
   * Writes a text into the export folder. The host puts a UTF-8 byte-order mark in front unless
   * `withMark` is false (formats such as iCalendar allow none); a download takes the text as it is.
   */
  async exportFile(name: string, content: string, withMark = true): Promise<ExportOutcome> {
    if (this.transport) {
      const answer = await this.transport.call("cmd", "export_file", withMark ? { name, content } : { name, content, encoding: "utf-8" });
      if (answer.ok) return { path: String(answer.value) };
      this.log.warn(`[export] export_file failed: ${answer.error}`);
    }
    this.download(name, content);
    return { path: null };
  }

  async dataDir(): Promise<string> {
    const v = await this.command<string>("data_dir");
    return typeof v === "string" ? v : "";
  }

  /** Opens a folder in the file explorer, else with the default program; false when both fail. */
  async openDir(path: string): Promise<boolean> {
    if (!this.transport) return false;
    const answer = await this.transport.call("cmd", "open_dir", { path });
    if (answer.ok && answer.value === true) return true;
    if (!answer.ok) this.log.warn(`[export] open_dir failed: ${answer.error}`);
    return this.openDefault(path);
  }

  /**
   * A command whose failure the view shows: the failure comes said in Chinese, and the host's
   * own words go into the diagnostic log (`hm_log`) when they were changed. Null without the host.
   */
  async attempt<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<CommandOutcome<T> | null> {
    if (!this.transport) return null;
    const answer = await this.transport.call("cmd", name, args);
    if (answer.ok) {
      this.lastLogged.delete(name);
      return { ok: true, value: answer.value as T };
    }
    return { ok: false, error: this.shown(name, answer.error) };
  }

  /** Update commands: the failure text is raised to the caller, which shows it. */
  async update<T = unknown>(name: "update_current" | "update_check" | "update_download" | "update_install", args: Record<string, unknown> = {}): Promise<T | null> {
    const outcome = await this.attempt<T>(name, args);
    if (outcome && !outcome.ok) throw new Error(outcome.error);
    return outcome ? outcome.value : null;
  }

  /** `notify`: a notification on the desktop; false outside the host, in serve mode and where none shows. */
  async notify(title: string, body: string): Promise<boolean> {
    return (await this.command<boolean>("notify", { title, body }, "notify")) === true;
  }

  /** `usage_install_helper`: the text to show, whether the installation worked or not. */
  async installProbeHelper(): Promise<string> {
    const outcome = await this.attempt("usage_install_helper");
    if (!outcome) return "";
    return outcome.ok ? String(outcome.value) : outcome.error;
  }

  /** What the host was built as (`build_info`); null outside the host or when it cannot say. */
  async buildInfo(): Promise<BuildInfo | null> {
    return asBuildInfo(await this.command("build_info", {}, "about"));
  }

  /** The request relay (`net_request`): status and decoded body; a transport failure is thrown with its text. */
  async netRequest(request: { url: string; method: string; body: string; token: string }): Promise<{ status: unknown; body: unknown }> {
    const outcome = await this.attempt<{ status?: unknown; body?: unknown } | null>("net_request", request);
    if (!outcome) throw new Error("没有宿主可以转发请求");
    if (!outcome.ok) throw new Error(outcome.error);
    return { status: outcome.value?.status, body: outcome.value?.body ?? null };
  }

  /**
   * The failure as the user reads it. The host's own words, when they were reworded, are written
   * to the diagnostic log, once while the same failure repeats.
   */
  private shown(name: string, error: string): string {
    const plain = plainFailure(error);
    if (plain !== error && this.lastLogged.get(name) !== error) {
      this.lastLogged.set(name, error);
      void this.command("hm_log", { msg: `${name}: ${error.replace(/[\r\n]+/g, " ")}` }, "log");
    }
    return plain;
  }

  // --- bridge operations beside the command table ----------------------------------------

  private async bridge<T>(name: string, args: Record<string, unknown> = {}, area = "host"): Promise<T | null> {
    if (!this.transport) return null;
    const answer = await this.transport.call("bridge", name, args);
    if (answer.ok) return answer.value as T;
    this.log.warn(`[${area}] ${name} failed: ${answer.error}`);
    return null;
  }

  /** The window's label; "" when the platform cannot tell. */
  async windowLabel(search: string = globalThis.location?.search ?? ""): Promise<WindowLabel> {
    if (this.transport?.mode === "desktop") {
      const v = await this.bridge<string>("window_label");
      return (typeof v === "string" ? v : "") as WindowLabel;
    }
    if (this.transport?.mode === "serve") return labelFromAddress(search);
    return "";
  }

  async autostartGet(): Promise<boolean> {
    return (await this.bridge<boolean>("autostart_get", {}, "autostart")) === true;
  }

  async autostartSet(on: boolean): Promise<void> {
    await this.bridge("autostart_set", { on }, "autostart");
  }

  /**
   * Whether a tray shows the program's icon (the way back to a hidden main window): null where
   * the host cannot tell, which is everywhere but the Linux desktop program.
   */
  async trayShown(): Promise<boolean | null> {
    if (this.transport?.mode !== "desktop") return null;
    const v = await this.bridge<boolean>("tray_shown", {}, "tray");
    return typeof v === "boolean" ? v : null;
  }

  async openDefault(target: string): Promise<boolean> {
    return (await this.bridge<boolean>("open_default", { target })) === true;
  }

  /**
   * Calls `listener` whenever the page is handed a new way to reach the host (serve mode: a new
   * token in the address, after the host started again). Returns the unsubscribe function.
   */
  onReconnect(listener: () => void): () => void {
    return this.transport?.onReconnect?.(listener) ?? (() => {});
  }

  /** Subscribes to a host event; returns the unsubscribe function. */
  on(event: string, handler: (payload: unknown) => void): () => void {
    return this.transport ? this.transport.subscribe(event, handler) : () => {};
  }
}

let shared: Host | null = null;

/** The page's host, detected on first use. */
export function host(): Host {
  if (!shared) shared = new Host(detectTransport());
  return shared;
}

/** Replaces the page's host (tests and benchmarks). */
export function setHost(h: Host | null): void {
  shared = h;
}
