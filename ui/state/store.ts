/**
 * The state store of one window: holds the document, runs the named operations, writes
 * the document after every change (full store only), marks the changed records in the document's
 * sync book and hands them to the sync hook.
 */

import type { AppState } from "./document";
import { newId } from "./document";
import { operations, type OpArgs, type OpContext, type OpName, type OpResult } from "./operations";
import { signedOutSync, type SyncHook } from "./sync";
import { markChanges } from "./syncBook";

export type StoreOps = { [N in OpName]: (...args: OpArgs<N>) => OpResult<N> };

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
    const outcome = op(this.current, context, ...args);
    // Every changed record is marked in the document's sync book with the change itself, so
    // the outbox and the merge know of it whether or not an account is signed in.
    const next = outcome.state !== this.current ? markChanges(outcome.state, outcome.cloud, now) : outcome.state;
    if (next !== this.current) {
      this.current = next;
      this.notify();
      this.persist();
    }
    for (const effect of outcome.cloud) {
      if (effect.kind === "push") this.syncHook.push(effect.type, effect.record);
      else this.syncHook.remove(effect.type, effect.id);
    }
    return outcome.result as OpResult<N>;
  }

  /** Takes a whole document that another window wrote; not an operation, so nothing is written. */
  follow(state: AppState): void {
    if (state === this.current) return;
    this.current = state;
    this.notify();
  }

  /** Writes the current document (a full store does this once right after its first load). */
  persist(): void {
    if (!this.readOnly) this.write(this.current);
  }

  private notify(): void {
    for (const listener of this.listeners) listener(this.current);
  }
}
