/**
 * The outbox: every change marked in the document's sync book waits there until the service
 * acknowledges it. While signed in, a change is sent soon after it is made: first the records
 * changed on the service since the last pull are merged (so an older change made offline does
 * not overwrite a newer one), then the waiting changes go one after another, oldest first, each
 * record once with its current content. While the service cannot be reached the outbox tries
 * again after 1, 2, 4 … 60 seconds, and at once when the computer is back online.
 */

import type { AppState } from "../state/document";
import type { RecordType } from "../state/operations";
import type { Store } from "../state/store";
import type { SyncHook } from "../state/sync";
import { eachMark, markKey, markOf, syncOf, waitingCount, withMarks, type RecordMark, type SyncBook } from "../state/syncBook";
import type { CloudAccount } from "./actions";
import type { CloudReply } from "./client";
import { mergePull, type MergeResult } from "./merge";
import { numberOf, toCloud } from "./mapping";
import { pushAll, type PushProgress } from "./pushAll";
import type { KeyStorage } from "./session";

/** This computer's record of the last success, in local storage (not part of the document). */
export const LAST_SYNC_KEY = "hma.sync.v1";
/** A measured clock offset that moved less than this is kept as it was (no document write for jitter). */
export const OFFSET_SLACK_MS = 250;
/** A pull asks for the records changed since the last one, less this margin for saves still on their way. */
export const PULL_MARGIN_MS = 60_000;
export const RETRY_FIRST_MS = 1000;
export const RETRY_MAX_MS = 60_000;
/** Acknowledged changes are written to the document this many at a time. */
export const ACK_BATCH = 25;

export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export interface OutboxDeps {
  store: Pick<Store, "state" | "ops">;
  account: CloudAccount;
  clock?: () => number;
  timers?: Timers;
  storage?: () => KeyStorage | null;
  /** 0 ≤ x < 1, for the spread of the retry delays. */
  random?: () => number;
}

/** How a request ended, for what the outbox does next. */
type Outcome = "done" | "signed-out" | "unreachable" | "refused";

function outcomeOf(reply: CloudReply | null): Outcome {
  if (!reply) return "signed-out";
  if (reply.code === 1) return "done";
  if (reply.code === 401) return "signed-out";
  // No answer, an answer that was no reply (a proxy's error page), the service busy or in trouble.
  if (reply.code === -1 || reply.code === 0 || reply.code === 429 || reply.code >= 500) return "unreachable";
  return "refused";
}

const serverTimeOf = (reply: CloudReply, field: string): number | null => {
  const data = reply.data && typeof reply.data === "object" ? (reply.data as Record<string, unknown>) : null;
  return data ? numberOf(data[field]) : null;
};

/** The account that the sync book's marks belong to. */
function accountKey(user: { id?: unknown; phone?: unknown } | null): string {
  const id = user?.id ?? user?.phone;
  return id === undefined || id === null || id === "" ? "?" : String(id);
}

/** The marks of a book for another account: what was seen or waits there means nothing here. */
function forAccount(book: SyncBook, account: string): SyncBook {
  const marks: [string, RecordMark][] = [];
  eachMark(book, (key, m) => {
    const kept: RecordMark = {};
    if (m.edited !== undefined) kept.edited = m.edited;
    if (m.gone) kept.gone = true;
    marks.push([key, kept]);
  });
  return withMarks({ ...book, account, marks: {} }, marks);
}

const withBook = (state: AppState, book: SyncBook): AppState => ({ ...state, sync: book });

/** Finds local records by type and cloud id; one index per list, made when first asked. */
class RecordIndex {
  private readonly lists = new WeakMap<object, Map<string, unknown>>();

  find(state: AppState, type: RecordType, id: string): unknown {
    if (type === "log") return state.logs[id.slice("log_".length)];
    if (type === "week") {
      const key = id.slice("week_".length);
      return Object.hasOwn(state.weeklyLogs, key) ? { key, content: state.weeklyLogs[key] } : undefined;
    }
    const list = { group: state.groups, project: state.projects, task: state.tasks, note: state.notes, sticky: state.stickies, session: state.sessions }[type] as { id: string }[];
    let index = this.lists.get(list);
    if (!index) {
      index = new Map(list.map((r) => [r.id, r]));
      this.lists.set(list, index);
    }
    return index.get(id);
  }
}

export interface PullOutcome {
  ok: boolean;
  /** Records the pull changed here. */
  count: number;
}

export class Outbox implements SyncHook {
  private readonly clock: () => number;
  private readonly timers: Timers;
  private readonly storage: () => KeyStorage | null;
  private readonly random: () => number;
  private readonly index = new RecordIndex();
  private readonly listeners = new Set<() => void>();
  private running: Promise<void> | null = null;
  private again = false;
  private retryTimer: unknown = null;
  private failures = 0;
  private soon: unknown = null;
  /** The service's time of the last pull in this window; the first pull asks for everything. */
  private pulledAt = 0;

  constructor(private readonly deps: OutboxDeps) {
    this.clock = deps.clock ?? Date.now;
    this.timers = deps.timers ?? { set: (fn, ms) => setTimeout(fn, ms), clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) };
    this.storage = deps.storage ?? (() => {
      try {
        return globalThis.localStorage ?? null;
      } catch {
        return null;
      }
    });
    this.random = deps.random ?? Math.random;
  }

  // --- the store's sync hook: a change was marked, so send it soon -----------------------------

  push(): void {
    this.sendSoon();
  }

  remove(): void {
    this.sendSoon();
  }

  /** Sends what waits once the current turn is over (several operations of one action go together). */
  sendSoon(): void {
    if (this.soon !== null || this.retryTimer !== null || !this.deps.account.signedIn) return;
    this.soon = this.timers.set(() => {
      this.soon = null;
      void this.flush();
    }, 0);
  }

  /** The computer is back online: try at once instead of waiting for the next retry. */
  online(): void {
    if (this.retryTimer !== null) this.timers.clear(this.retryTimer);
    this.retryTimer = null;
    void this.flush();
  }

  /**
   * Sends what waits now and whenever the user signs in or the computer comes back online.
   * Returns the function that stops listening.
   */
  start(events: Pick<Window, "addEventListener" | "removeEventListener"> | undefined = globalThis as never): () => void {
    const stopSession = this.deps.account.session.subscribe(() => {
      if (this.deps.account.signedIn) this.online();
    });
    const onOnline = (): void => this.online();
    events?.addEventListener?.("online", onOnline);
    this.sendSoon();
    return () => {
      stopSession();
      events?.removeEventListener?.("online", onOnline);
    };
  }

  // --- what the account view shows ---------------------------------------------------------------

  get waiting(): number {
    return waitingCount(syncOf(this.deps.store.state));
  }

  /** When this computer last heard the service take or give changes (its own clock), or null. */
  get lastSyncAt(): number | null {
    try {
      const value: unknown = JSON.parse(this.storage()?.getItem(LAST_SYNC_KEY) ?? "null");
      const at = value && typeof value === "object" ? numberOf((value as Record<string, unknown>).lastSyncAt) : null;
      return at && at > 0 ? at : null;
    } catch {
      return null;
    }
  }

  /** Whether the last attempt failed and a retry is waiting. */
  get retrying(): boolean {
    return this.retryTimer !== null;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // --- sending -------------------------------------------------------------------------------------

  /** Merges what changed on the service, then sends every waiting change. One run at a time. */
  flush(): Promise<void> {
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = (async () => {
      try {
        do {
          this.again = false;
          await this.flushOnce();
        } while (this.again && this.retryTimer === null);
      } finally {
        this.running = null;
      }
    })();
    return this.running;
  }

  private async flushOnce(): Promise<void> {
    if (!this.adoptAccount() || this.waiting === 0) return;
    const since = this.pulledAt > 0 ? Math.max(0, this.pulledAt - PULL_MARGIN_MS) : 0;
    if (!(await this.pull(since)).ok) return;
    await this.sendWaiting();
  }

  /**
   * Pulls the records changed after `since` (0: all of them) and merges them. A pull that
   * finds nothing new leaves the document as it was.
   */
  async pull(since = 0): Promise<PullOutcome> {
    if (!this.adoptAccount()) return { ok: false, count: 0 };
    const sent = this.clock();
    const answer = await this.deps.account.pullSince(since);
    const outcome = outcomeOf(answer?.reply ?? null);
    if (outcome !== "done" || !answer?.result) {
      if (outcome === "unreachable") this.retryLater();
      return { ok: false, count: 0 };
    }
    const serverTime = serverTimeOf(answer.reply, "server_time");
    if (serverTime !== null) this.pulledAt = Math.max(this.pulledAt, serverTime);
    const merged: MergeResult = mergePull(this.deps.store.state, answer.result);
    if (merged.state !== this.deps.store.state) this.deps.store.ops.applyCloud(merged.state);
    this.succeeded(sent, serverTime);
    if (merged.requeued > 0) this.sendSoon();
    return { ok: true, count: merged.count };
  }

  /** Sends the waiting changes, oldest first; false when it had to stop. */
  async sendWaiting(): Promise<boolean> {
    for (;;) {
      const batch = this.nextBatch();
      if (batch.length === 0) return true;
      const acks: { key: string; queued: number; seen: number | null }[] = [];
      let stopped: Outcome | null = null;
      for (const key of batch) {
        const mark = markOf(syncOf(this.deps.store.state), key);
        if (mark?.queued === undefined) continue;
        const sent = this.clock();
        const reply = await this.send(key, mark);
        const outcome = outcomeOf(reply);
        if (outcome === "done" || outcome === "refused") {
          // A refusal is the service's last word on that change (a record it can never take):
          // it leaves the outbox with the console line the request already wrote.
          const seen = outcome === "done" && reply ? serverTimeOf(reply, "update_time") : null;
          acks.push({ key, queued: mark.queued, seen });
          if (outcome === "done") this.succeeded(sent, seen, false);
          continue;
        }
        stopped = outcome;
        break;
      }
      this.acknowledge(acks);
      if (stopped === "unreachable") this.retryLater();
      if (stopped) return false;
    }
  }

  /** Push all: every local record, with the counts for the view; acknowledged ones leave the outbox. */
  async pushAll(onProgress?: (progress: PushProgress) => void): Promise<PushProgress> {
    this.adoptAccount();
    const state = this.deps.store.state;
    const book = syncOf(state);
    const acks: { key: string; queued: number | undefined; seen: number | null }[] = [];
    const result = await pushAll(state, async (type, record) => {
      const key = markKey(type, String(record.id ?? ""));
      const mark = markOf(book, key);
      const sent = this.clock();
      const reply = await this.deps.account.sendRecord(type, { ...record, edit_time: mark?.edited ?? 0 });
      if (reply?.code !== 1) return false;
      const seen = serverTimeOf(reply, "update_time");
      acks.push({ key, queued: mark?.queued, seen });
      this.succeeded(sent, seen, false);
      return true;
    }, onProgress);
    this.acknowledge(acks.map((a) => ({ ...a, pushedAll: true })));
    this.notify();
    this.sendSoon();
    return result;
  }

  private async send(key: string, mark: RecordMark): Promise<CloudReply | null> {
    const at = key.indexOf(":");
    const type = key.slice(0, at) as RecordType;
    const id = key.slice(at + 1);
    if (mark.gone) return this.deps.account.sendDeletion(type, id, mark.edited ?? 0);
    const record = this.index.find(this.deps.store.state, type, id);
    // A mark whose record is not here (a document put in place as a whole): nothing to send.
    if (record === undefined) return { code: 1, msg: "", data: null };
    return this.deps.account.sendRecord(type, { ...toCloud(type, record), edit_time: mark.edited ?? 0 });
  }

  private nextBatch(): string[] {
    const waiting: [string, number][] = [];
    eachMark(syncOf(this.deps.store.state), (key, m) => {
      if (m.queued !== undefined) waiting.push([key, m.queued]);
    });
    waiting.sort((a, b) => a[1] - b[1]);
    return waiting.slice(0, ACK_BATCH).map(([key]) => key);
  }

  /**
   * Takes acknowledged changes out of the outbox. A record changed again since it was sent
   * keeps its place; the service's time of the version it now holds is remembered.
   */
  private acknowledge(acks: { key: string; queued: number | undefined; seen: number | null; pushedAll?: boolean }[]): void {
    if (acks.length === 0) return;
    const state = this.deps.store.state;
    const book = syncOf(state);
    const changes = new Map<string, RecordMark>();
    for (const ack of acks) {
      const mark = changes.get(ack.key) ?? markOf(book, ack.key);
      if (ack.pushedAll && !mark) {
        if (ack.seen !== null) changes.set(ack.key, { seen: ack.seen, edited: 0 });
        continue;
      }
      if (!mark || mark.queued !== ack.queued) continue;
      const next: RecordMark = { ...mark };
      delete next.queued;
      if (ack.seen !== null) next.seen = ack.seen;
      changes.set(ack.key, next);
    }
    this.deps.store.ops.applyCloud(withBook(state, withMarks(book, changes)));
    this.notify();
  }

  // --- bookkeeping -----------------------------------------------------------------------------------

  /**
   * While signed in: makes the sync book belong to the signed-in account (a book of another
   * account, or of none, keeps only its edit times). False while signed out.
   */
  private adoptAccount(): boolean {
    const account = this.deps.account;
    if (!account.signedIn) return false;
    const who = accountKey(account.session.user());
    const state = this.deps.store.state;
    const book = syncOf(state);
    if (book.account !== who) {
      this.pulledAt = 0;
      this.deps.store.ops.applyCloud(withBook(state, forAccount(book, who)));
    }
    return true;
  }

  /** A request went through: no retry is due, the clock offset is measured, the time is kept. */
  private succeeded(sent: number, serverTime: number | null, notify = true): void {
    this.failures = 0;
    const received = this.clock();
    if (serverTime !== null) {
      const offset = Math.round(serverTime - (sent + received) / 2);
      const state = this.deps.store.state;
      const book = syncOf(state);
      if (Math.abs(offset - book.offset) > OFFSET_SLACK_MS) this.deps.store.ops.applyCloud(withBook(state, { ...book, offset }));
    }
    try {
      this.storage()?.setItem(LAST_SYNC_KEY, JSON.stringify({ lastSyncAt: received }));
    } catch {
      /* without storage the time is shown until the window closes only */
    }
    if (notify) this.notify();
  }

  private retryLater(): void {
    if (this.retryTimer !== null) return;
    const base = Math.min(RETRY_MAX_MS, RETRY_FIRST_MS * 2 ** this.failures);
    this.failures += 1;
    const delay = Math.round(base * (0.8 + 0.4 * this.random()));
    this.retryTimer = this.timers.set(() => {
      this.retryTimer = null;
      void this.flush();
    }, delay);
    this.notify();
  }

  private notify(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch {
        /* a failing listener is ignored */
      }
    }
  }
}
