/**
 * Loading and saving the state document. The host database ("app_state") is the
 * authoritative copy; local storage ("hma.state.v1") mirrors it at once. The database
 * is written at most once a second, always with the newest text.
 */

import { type AppState, createDefaultState, normalizeState } from "./document";
import type { Host, Logger } from "./host";
import { serializeState } from "./serialize";

export const DB_KEY = "app_state";
export const MIRROR_KEY = "hma.state.v1";
export const UNREADABLE_DB_PREFIX = "app_state.unreadable.";
export const UNREADABLE_MIRROR_PREFIX = "hma.state.unreadable.";
export const SAVE_DELAY_MS = 1000;

export interface PersistenceDeps {
  host: Pick<Host, "present" | "stateLoad" | "stateSave"> & Partial<Pick<Host, "stateRevision">>;
  storage: Pick<Storage, "getItem" | "setItem"> | null;
  clock?: () => number;
  setTimer?: (fn: () => void, ms: number) => unknown;
  log?: Logger;
  /**
   * Runs the mirror write later (the main window: once the frame is painted). Without it the
   * mirror is written at once. Either way the newest text is what the mirror ends up holding.
   */
  deferMirror?: (write: () => void) => void;
}

export class Persistence {
  /** The text the last `state_load` returned (null: nothing stored). */
  private dbRaw: string | null = null;
  private dbReady = false;
  /** The stored revision seen with that text by the last refresh (null: not known). */
  private dbRevision: string | null = null;
  /** The newest text waiting to be saved, or how to make it (a deferred write serialises late). */
  private pending: string | (() => string) | null = null;
  private armed = false;
  /** The newest document still waiting for its deferred mirror write. */
  private pendingMirror: AppState | null = null;
  private lastText: { state: AppState; text: string } | null = null;
  /**
   * The unreadable database text this window already kept under a key of its own. While the
   * cache still holds it, loads read the mirror: a later load (a mirror change, the pet's next
   * drawing) must not set it aside again and throw away the document the window went on with.
   */
  private keptAside: string | null = null;
  /** The last save sent to the host, until it is answered. */
  private lastSave: Promise<void> | null = null;
  /** A flushed save still waiting for the one before it; a timed save then waits for it too. */
  private flushing: Promise<void> | null = null;
  private readonly clock: () => number;
  private readonly setTimer: (fn: () => void, ms: number) => unknown;
  private readonly log: Logger;

  constructor(private readonly deps: PersistenceDeps) {
    this.clock = deps.clock ?? Date.now;
    this.setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
    this.log = deps.log ?? console;
  }

  async initDb(): Promise<void> {
    if (!this.deps.host.present || this.dbReady) return;
    this.dbRaw = await this.deps.host.stateLoad(DB_KEY);
    this.dbReady = true;
  }

  readDbCache(): string | null {
    return this.dbReady ? this.dbRaw : null;
  }

  /**
   * Loads the database text again; true when it differs from the cache. The stored revision is
   * asked first, so an unchanged document (the card's poll, every few seconds) is neither sent
   * nor read again.
   */
  async refreshDb(): Promise<boolean> {
    if (!this.deps.host.present) return false;
    const revision = (await this.deps.host.stateRevision?.(DB_KEY)) ?? null;
    if (revision !== null && revision === this.dbRevision) return false;
    const text = await this.deps.host.stateLoad(DB_KEY);
    this.dbRevision = revision;
    if (text === null || text === this.dbRaw) return false;
    this.dbRaw = text;
    this.dbReady = true;
    return true;
  }

  writeDb(text: string | (() => string)): void {
    if (!this.deps.host.present) return;
    this.pending = text;
    if (this.armed) return;
    this.armed = true;
    this.setTimer(() => {
      this.armed = false;
      const value = typeof this.pending === "function" ? this.pending() : this.pending;
      this.pending = null;
      if (value === null) return;
      if (this.flushing) void this.flushing.then(() => this.save(value));
      else void this.save(value);
    }, SAVE_DELAY_MS);
  }

  /**
   * Writes a waiting mirror text and sends the pending save now instead of at the end of its
   * delay, after any save already on its way; resolves once the host has answered. Used when
   * the window is hidden or unloaded and before the program quits, so the last second of
   * changes is not left in the mirror only.
   */
  flush(): Promise<void> {
    this.flushMirror();
    const pending = this.pending;
    this.pending = null;
    const value = typeof pending === "function" ? pending() : pending;
    const before = this.lastSave ?? Promise.resolve();
    if (value === null) return before;
    const sent = before.then(() => this.save(value));
    this.flushing = sent;
    void sent.then(() => {
      if (this.flushing === sent) this.flushing = null;
    });
    return sent;
  }

  private save(value: string): Promise<void> {
    const sent = this.deps.host.stateSave(DB_KEY, value).then(
      () => undefined,
      () => undefined,
    );
    this.lastSave = sent;
    void sent.then(() => {
      if (this.lastSave === sent) this.lastSave = null;
    });
    return sent;
  }

  /** The database text, else the mirror's, normalised; else a new default document, written. */
  loadState(): AppState {
    const cached = this.readDbCache();
    const fromDb = cached !== null && cached !== this.keptAside;
    const text = fromDb ? cached : this.readMirror();
    if (text !== null) {
      try {
        return normalizeState(JSON.parse(text), this.clock());
      } catch (e) {
        this.setAside(text, fromDb, e);
      }
    }
    const fresh = createDefaultState(this.clock());
    this.writeState(fresh);
    return fresh;
  }

  writeState(state: AppState): void {
    const defer = this.deps.deferMirror;
    if (!defer) {
      const text = serializeState(state);
      this.writeMirror(text);
      this.writeDb(text);
      return;
    }
    // The save keeps its timing; only the text is made later, once, for the mirror and the save.
    const armed = this.pendingMirror !== null;
    this.pendingMirror = state;
    if (!armed) defer(() => this.flushMirror());
    this.writeDb(() => this.textOf(state));
  }

  /** Writes a deferred mirror text now (before the page goes away, or before the mirror is read). */
  flushMirror(): void {
    const state = this.pendingMirror;
    this.pendingMirror = null;
    if (state !== null) this.writeMirror(this.textOf(state));
  }

  private textOf(state: AppState): string {
    if (this.lastText?.state !== state) this.lastText = { state, text: serializeState(state) };
    return this.lastText.text;
  }

  private writeMirror(text: string): void {
    try {
      this.deps.storage?.setItem(MIRROR_KEY, text);
    } catch {
      /* a full quota loses only the mirror; the database save still goes out */
    }
  }

  private readMirror(): string | null {
    this.flushMirror();
    try {
      return this.deps.storage?.getItem(MIRROR_KEY) ?? null;
    } catch {
      return null;
    }
  }

  /**
   * Keeps an unreadable stored text under a key of its own before the default document
   * is written over it. The database copy is saved straight away, so it reaches the host
   * before the throttled save of the default document. When the database text was the
   * unreadable one, the mirror (about to be overwritten too) is kept in local storage.
   */
  private setAside(text: string, fromDb: boolean, error: unknown): void {
    const stamp = this.clock();
    const reason = error instanceof Error ? error.message : String(error);
    if (fromDb) {
      const key = UNREADABLE_DB_PREFIX + stamp;
      void this.deps.host.stateSave(key, text);
      this.keptAside = text;
      this.log.warn(`[db] stored state is unreadable (${reason}); kept in the database under "${key}", starting from a new document`);
      const mirror = this.readMirror();
      if (mirror !== null && mirror !== text) {
        this.log.warn(`[db] the mirrored state was kept in local storage under "${this.keepInStorage(mirror, stamp)}"`);
      }
    } else {
      const key = this.keepInStorage(text, stamp);
      this.log.warn(`[db] mirrored state is unreadable (${reason}); kept in local storage under "${key}", starting from a new document`);
    }
  }

  private keepInStorage(text: string, stamp: number): string {
    const key = UNREADABLE_MIRROR_PREFIX + stamp;
    try {
      this.deps.storage?.setItem(key, text);
    } catch {
      this.log.warn(`[db] could not keep the mirrored state under "${key}"`);
    }
    return key;
  }
}
