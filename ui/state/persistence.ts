/**
 * Loading and saving the state document. The host database ("app_state") is the
 * authoritative copy; local storage ("hma.state.v1") mirrors it at once. The database
 * is written at most once a second, always with the newest text. Every write carries a
 * revision, so that a mirror holding writes the database never received is not lost to it.
 */

import { type AppState, createDefaultState, newId, normalizeState, type Revision } from "./document";
import type { Host, Logger, SaveOutcome } from "./host";
import { mirrorIsNewer, readSavedMark, writeSavedMark } from "./revision";
import { serializeState } from "./serialize";

export const DB_KEY = "app_state";
export const MIRROR_KEY = "hma.state.v1";
/**
 * The document's theme alone, kept in step with every write, so that a page paints its first
 * frame in the right theme without parsing the whole mirror (assets/theme-early.js), and the
 * windows without a store (the pet) follow a change at once.
 */
export const THEME_KEY = "hma.theme.v1";
export const UNREADABLE_DB_PREFIX = "app_state.unreadable.";
export const UNREADABLE_MIRROR_PREFIX = "hma.state.unreadable.";
export const SAVE_DELAY_MS = 1000;
/** Waits before a failed save is tried again by itself: growing, then every half minute. */
export const RETRY_DELAYS_MS = [2000, 5000, 10_000, 30_000] as const;

/** A save that did not reach the database; it stays until a later save does. */
export interface SaveProblem {
  error: string;
}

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

/** A text to save and the revision count it carries (0: a text without one). */
interface Save {
  text: string | (() => string);
  count: number;
}

export class Persistence {
  /** The text the last `state_load` returned (null: nothing stored). */
  private dbRaw: string | null = null;
  private dbReady = false;
  /** The stored revision seen with that text by the last refresh (null: not known). */
  private dbRevision: string | null = null;
  /** The newest text waiting to be saved, or how to make it (a deferred write serialises late). */
  private pending: Save | null = null;
  private armed = false;
  /** The newest document still waiting for its deferred mirror write, with its revision. */
  private pendingMirror: { state: AppState; revision: Revision } | null = null;
  private lastText: { state: AppState; revision: Revision; text: string } | null = null;
  /**
   * The unreadable database text this window already kept under a key of its own. While the
   * cache still holds it, loads read the mirror: a later load (a mirror change, the pet's next
   * drawing) must not set it aside again and throw away the document the window went on with.
   */
  private keptAside: string | null = null;
  /** The theme this window last wrote under THEME_KEY. */
  private themeWritten: string | null = null;
  /** The last save sent to the host, until it is answered. */
  private lastSave: Promise<void> | null = null;
  /** A flushed save still waiting for the one before it; a timed save then waits for it too. */
  private flushing: Promise<void> | null = null;
  /** The line of saves this window writes and the count of its newest write. */
  private series: string | null = null;
  private count = 0;
  /** The newest count the database confirmed, and the newest save that failed since. */
  private confirmed = 0;
  private unsaved: { text: string; count: number } | null = null;
  private problem: SaveProblem | null = null;
  private readonly problemListeners = new Set<(problem: SaveProblem | null) => void>();
  private retries = 0;
  private toldMirrorNewer = false;
  /** Counts the retry timers armed; a timer that is not the newest does nothing. */
  private retryTimer = 0;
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

  /** Queues a save of `text` (made late when it is a function); `count` is the revision it carries. */
  writeDb(text: string | (() => string), count = 0): void {
    if (!this.deps.host.present) return;
    this.pending = { text, count };
    if (this.armed) return;
    this.armed = true;
    this.setTimer(() => {
      this.armed = false;
      const save = this.takePending();
      if (save === null) return;
      if (this.flushing) void this.flushing.then(() => this.save(save));
      else void this.save(save);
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
    const save = this.takePending();
    const before = this.lastSave ?? Promise.resolve();
    if (save === null) return before;
    const sent = before.then(() => this.save(save));
    this.flushing = sent;
    void sent.then(() => {
      if (this.flushing === sent) this.flushing = null;
    });
    return sent;
  }

  /**
   * Sends the newest text that has not reached the database yet, now: the pending one, else the
   * one whose save failed. Resolves once the host has answered; nothing to send resolves at once.
   */
  retrySave(): Promise<void> {
    this.retryTimer++;
    if (this.pending === null && this.unsaved !== null) this.pending = this.unsaved;
    return this.flush();
  }

  /** The save that failed last, while no later save has reached the database. */
  get saveProblem(): SaveProblem | null {
    return this.problem;
  }

  /** Hears every change of `saveProblem`; returns the function that stops listening. */
  onSaveProblem(listener: (problem: SaveProblem | null) => void): () => void {
    this.problemListeners.add(listener);
    return () => this.problemListeners.delete(listener);
  }

  private takePending(): { text: string; count: number } | null {
    const pending = this.pending;
    this.pending = null;
    if (pending === null) return null;
    return { text: typeof pending.text === "function" ? pending.text() : pending.text, count: pending.count };
  }

  private save(save: { text: string; count: number }): Promise<void> {
    const sent = this.deps.host.stateSave(DB_KEY, save.text).then(
      (outcome: SaveOutcome | null) => this.saved(save, outcome?.ok === false ? outcome.error : null),
      (e: unknown) => this.saved(save, e instanceof Error ? e.message : String(e)),
    );
    this.lastSave = sent;
    void sent.then(() => {
      if (this.lastSave === sent) this.lastSave = null;
    });
    return sent;
  }

  /** Books the answer to a save: `error` null when the database took it. */
  private saved(save: { text: string; count: number }, error: string | null): void {
    if (error === null) {
      if (save.count < this.confirmed) return;
      this.confirmed = save.count;
      if (this.series !== null && save.count > 0) writeSavedMark(this.deps.storage, { series: this.series, count: save.count });
      if (this.unsaved === null || this.unsaved.count <= save.count) {
        this.unsaved = null;
        this.retries = 0;
        this.setProblem(null);
      }
      return;
    }
    // A failure of a text the database has since taken (or a newer one) changes nothing.
    if (this.confirmed > 0 && save.count <= this.confirmed) return;
    if (this.unsaved === null || this.unsaved.count <= save.count) this.unsaved = save;
    this.setProblem({ error });
    this.armRetry();
  }

  private armRetry(): void {
    const delay = RETRY_DELAYS_MS[Math.min(this.retries, RETRY_DELAYS_MS.length - 1)];
    this.retries++;
    const timer = ++this.retryTimer;
    this.setTimer(() => {
      // A newer retry was armed, or a save is already waiting for its timer.
      if (timer !== this.retryTimer || this.armed || this.unsaved === null) return;
      void this.retrySave();
    }, delay);
  }

  private setProblem(problem: SaveProblem | null): void {
    if (problem === null && this.problem === null) return;
    if (problem !== null && this.problem !== null && problem.error === this.problem.error) return;
    this.problem = problem;
    for (const listener of [...this.problemListeners]) listener(problem);
  }

  /**
   * The database text, else the mirror's, normalised; else a new default document, written.
   * A mirror that holds writes of the same document the database never confirmed wins over it.
   */
  loadState(): AppState {
    const cached = this.readDbCache();
    const fromDb = cached !== null && cached !== this.keptAside;
    if (fromDb) {
      const mirror = this.readMirror();
      if (mirror !== null && mirrorIsNewer(cached, mirror, readSavedMark(this.deps.storage))) {
        const doc = this.parse(mirror);
        if (doc) {
          // Said once: the card's poll loads again every few seconds while the saves fail.
          if (!this.toldMirrorNewer) this.log.warn("[db] the mirrored state holds changes the database did not receive; loading the mirror");
          this.toldMirrorNewer = true;
          return doc;
        }
      }
    }
    const text = fromDb ? cached : this.readMirror();
    if (text !== null) {
      try {
        return this.adopt(normalizeState(JSON.parse(text), this.clock()));
      } catch (e) {
        this.setAside(text, fromDb, e);
      }
    }
    const fresh = createDefaultState(this.clock());
    this.writeState(fresh);
    return fresh;
  }

  private parse(text: string): AppState | null {
    try {
      return this.adopt(normalizeState(JSON.parse(text), this.clock()));
    } catch {
      return null;
    }
  }

  /** Continues the loaded document's line of saves. */
  private adopt(state: AppState): AppState {
    if (state.revision) {
      if (state.revision.series !== this.series) this.confirmed = 0;
      this.series = state.revision.series;
      this.count = Math.max(this.count, state.revision.count);
    }
    return state;
  }

  writeState(state: AppState): void {
    this.writeTheme(state.settings.theme);
    this.series ??= newId("doc", this.clock());
    const revision = { series: this.series, count: ++this.count };
    const defer = this.deps.deferMirror;
    if (!defer) {
      const text = this.textOf(state, revision);
      this.writeMirror(text);
      this.writeDb(text, revision.count);
      return;
    }
    // The save keeps its timing; only the text is made later, once, for the mirror and the save.
    const armed = this.pendingMirror !== null;
    this.pendingMirror = { state, revision };
    if (!armed) defer(() => this.flushMirror());
    this.writeDb(() => this.textOf(state, revision), revision.count);
  }

  /** Writes a deferred mirror text now (before the page goes away, or before the mirror is read). */
  flushMirror(): void {
    const waiting = this.pendingMirror;
    this.pendingMirror = null;
    if (waiting !== null) this.writeMirror(this.textOf(waiting.state, waiting.revision));
  }

  /** The compact text of the document with its revision as the last key. */
  private textOf(state: AppState, revision: Revision): string {
    const last = this.lastText;
    if (last?.state !== state || last.revision !== revision) {
      const { revision: _stored, ...rest } = state;
      this.lastText = { state, revision, text: serializeState({ ...rest, revision }) };
    }
    return this.lastText!.text;
  }

  private writeTheme(theme: string): void {
    if (theme === this.themeWritten) return;
    try {
      if (this.deps.storage?.getItem(THEME_KEY) !== theme) this.deps.storage?.setItem(THEME_KEY, theme);
      this.themeWritten = theme;
    } catch {
      /* the early theme read falls back to the mirror */
    }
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
