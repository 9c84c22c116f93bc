/**
 * The state store of one window: holds the document, runs the named operations, writes
 * the document after every change (full store only), marks the changed records in the document's
 * sync book and hands them to the sync hook. A full store keeps the undo history of its window.
 */

import type { AppState } from "./document";
import { newId } from "./document";
import {
  EMPTY_HISTORY, UNRECORDED, addStep, continuesTyping, extendStep, redoStep, typingKey, undoStep, type History, type Step, type Travel,
} from "./history";
import { operations, type CloudEffect, type OpArgs, type OpContext, type OpName, type OpResult } from "./operations";
import { signedOutSync, type SyncHook } from "./sync";
import { markChanges } from "./syncBook";

export type StoreOps = { [N in OpName]: (...args: OpArgs<N>) => OpResult<N> };

/** What happened to the history: a new step (told once its turn is over), an undo, a redo, or a fresh start. */
export type HistoryEvent = { kind: "step" | "undo" | "redo"; step: Step } | { kind: "clear" };

export interface StoreOptions {
  initial: AppState;
  /** A read-only store (the card window) never writes its document back. */
  readOnly?: boolean;
  /** Called with the new document after every change of a full store (the mirror and database write). */
  write?: (state: AppState) => void;
  clock?: () => number;
  sync?: SyncHook;
}

export class Store {
  private current: AppState;
  private readonly listeners = new Set<(state: AppState) => void>();
  private readonly readOnly: boolean;
  private readonly write: (state: AppState) => void;
  private readonly clock: () => number;
  private syncHook: SyncHook;
  private history: History = EMPTY_HISTORY;
  private readonly historyListeners = new Set<(event: HistoryEvent) => void>();
  /** The step of the current turn of the event loop, which further operations join. */
  private turnStep: Step | null = null;
  private nextStepId = 1;
  /** The label the steps made inside `asStep` carry. */
  private stepLabel: string | undefined;
  /** Every operation, by name, bound to this store. */
  readonly ops: StoreOps;

  constructor(options: StoreOptions) {
    this.current = options.initial;
    this.readOnly = options.readOnly ?? false;
    this.write = options.write ?? (() => {});
    this.clock = options.clock ?? Date.now;
    this.syncHook = options.sync ?? signedOutSync;
    const ops = {} as Record<string, (...args: unknown[]) => unknown>;
    for (const name of Object.keys(operations) as OpName[]) {
      ops[name] = (...args: unknown[]) => this.run(name, ...(args as OpArgs<typeof name>));
    }
    this.ops = ops as unknown as StoreOps;
  }

  get state(): AppState {
    return this.current;
  }

  get isReadOnly(): boolean {
    return this.readOnly;
  }

  setSyncHook(hook: SyncHook | null): void {
    this.syncHook = hook ?? signedOutSync;
  }

  subscribe(listener: (state: AppState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Runs one operation on the current document. */
  run<N extends OpName>(name: N, ...args: OpArgs<N>): OpResult<N> {
    const now = this.clock();
    const context: OpContext = { now, newId: (prefix) => newId(prefix, now) };
    const op = operations[name] as (s: AppState, c: OpContext, ...a: unknown[]) => ReturnType<(typeof operations)[N]>;
    const before = this.current;
    const outcome = op(before, context, ...args);
    this.apply(outcome.state, outcome.cloud, now);
    if (this.current !== before) this.record(name, args, before, now);
    return outcome.result as OpResult<N>;
  }

  /**
   * Takes a whole document that another window wrote; not an operation, so nothing is written.
   * The history starts afresh: its documents are this window's, and undoing one of them onto
   * the other window's document would take back that window's change.
   */
  follow(state: AppState): void {
    if (state === this.current) return;
    this.current = state;
    this.clearHistory();
    this.notify();
  }

  // --- undo and redo ---------------------------------------------------------------------------

  get canUndo(): boolean {
    return this.history.done.length > 0;
  }

  get canRedo(): boolean {
    return this.history.undone.length > 0;
  }

  /** The step an undo takes back first, or null. */
  get lastStep(): Step | null {
    return this.history.done[this.history.done.length - 1] ?? null;
  }

  /**
   * Undoes the last step: its records go back to how they were, as a new change of each (so
   * the sync sends them, newer than the change undone). Returns the step, or null.
   */
  undo(): Step | null {
    return this.travel("undo", undoStep(this.history, this.current));
  }

  redo(): Step | null {
    return this.travel("redo", redoStep(this.history, this.current));
  }

  /**
   * Runs `work` as a step of its own, never joined to the one before, and named `label` (the
   * undo toast's word for it) when given.
   */
  asStep<T>(label: string | null, work: () => T): T {
    this.turnStep = null;
    this.stepLabel = label ?? undefined;
    try {
      return work();
    } finally {
      this.stepLabel = undefined;
      this.turnStep = null;
    }
  }

  onHistory(listener: (event: HistoryEvent) => void): () => void {
    this.historyListeners.add(listener);
    return () => this.historyListeners.delete(listener);
  }

  private travel(kind: "undo" | "redo", travel: Travel | null): Step | null {
    if (this.readOnly || !travel) return null;
    this.turnStep = null;
    this.history = travel.history;
    this.apply(travel.state, travel.cloud, this.clock());
    this.tell({ kind, step: travel.step });
    return travel.step;
  }

  /** Files the operation just run into the history: a new step, or a part of the current one. */
  private record(name: OpName, args: readonly unknown[], before: AppState, now: number): void {
    if (this.readOnly) return;
    if (UNRECORDED.has(name)) {
      // A change of its own ends the step: what comes after it is another step.
      this.turnStep = null;
      return;
    }
    const typing = this.stepLabel === undefined ? typingKey(name, args) : undefined;
    const last = this.history.done[this.history.done.length - 1];
    if ((this.turnStep !== null && this.turnStep === last) || continuesTyping(this.history, typing, before, now)) {
      this.history = extendStep(this.history, name, this.current, now);
      this.turnStep = this.history.done[this.history.done.length - 1];
      return;
    }
    const step: Step = { id: this.nextStepId++, before, after: this.current, ops: [name], at: now, label: this.stepLabel, typing };
    this.history = addStep(this.history, step);
    this.turnStep = step;
    // The step is told once the turn is over, with every operation of the action in it.
    queueMicrotask(() => {
      const told = this.history.done.find((x) => x.id === step.id);
      if (this.turnStep?.id === step.id) this.turnStep = null;
      if (told) this.tell({ kind: "step", step: told });
    });
  }

  private clearHistory(): void {
    if (this.history === EMPTY_HISTORY) return;
    this.history = EMPTY_HISTORY;
    this.turnStep = null;
    this.tell({ kind: "clear" });
  }

  private tell(event: HistoryEvent): void {
    for (const listener of [...this.historyListeners]) listener(event);
  }

  /**
   * Makes `next` the document: every changed record is marked in the document's sync book with
   * the change itself (so the outbox and the merge know of it whether or not an account is
   * signed in), then it is shown, written and handed to the sync hook.
   */
  private apply(state: AppState, cloud: readonly CloudEffect[], now: number): void {
    const next = state !== this.current ? markChanges(state, cloud, now) : state;
    if (next !== this.current) {
      this.current = next;
      this.notify();
      this.persist();
    }
    for (const effect of cloud) {
      if (effect.kind === "push") this.syncHook.push(effect.type, effect.record);
      else this.syncHook.remove(effect.type, effect.id);
    }
  }

  /** Writes the current document (a full store does this once right after its first load). */
  persist(): void {
    if (!this.readOnly) this.write(this.current);
  }

  private notify(): void {
    for (const listener of this.listeners) listener(this.current);
  }
}
