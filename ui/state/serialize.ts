/**
 * Compact JSON of the state document, the same text as `JSON.stringify(state)`, made
 * faster by remembering the text of every record: records are copied, never changed in
 * place, so a record object that was serialised once always gives the same text. After an
 * operation only the records it replaced are serialised again.
 */

import type { AppState } from "./document";

const cache = new WeakMap<object, string>();

function record(value: unknown): string {
  if (typeof value !== "object" || value === null) return JSON.stringify(value) ?? "null";
  let text = cache.get(value);
  if (text === undefined) {
    text = JSON.stringify(value);
    cache.set(value, text);
  }
  return text;
}

function list(values: unknown[]): string {
  let out = "[";
  for (let i = 0; i < values.length; i++) out += (i ? "," : "") + record(values[i]);
  return out + "]";
}

function map(values: Record<string, unknown>, text: (key: string, value: unknown) => string = (_k, v) => record(v)): string {
  let out = "{";
  let first = true;
  for (const key in values) {
    const v = values[key];
    if (v === undefined) continue;
    out += (first ? "" : ",") + JSON.stringify(key) + ":" + text(key, v);
    first = false;
  }
  return out + "}";
}

/** The sync book, whose marks are cached one by one like records (a changed mark is a new object). */
const book = (value: Record<string, unknown>): string =>
  map(value, (key, v) => (key === "marks" && typeof v === "object" && v !== null ? map(v as Record<string, unknown>) : JSON.stringify(v)));

export function serializeState(state: AppState): string {
  let out = "{";
  let first = true;
  for (const key of Object.keys(state) as (keyof AppState)[]) {
    const v = state[key] as unknown;
    if (v === undefined) continue;
    let text: string;
    if (Array.isArray(v)) text = list(v);
    else if (key === "logs" && typeof v === "object" && v !== null) text = map(v as Record<string, unknown>);
    else if (key === "sync" && typeof v === "object" && v !== null) text = book(v as Record<string, unknown>);
    else text = JSON.stringify(v);
    out += (first ? "" : ",") + JSON.stringify(key) + ":" + text;
    first = false;
  }
  return out + "}";
}
