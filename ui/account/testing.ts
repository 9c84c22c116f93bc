/** Test support: a session over an in-memory storage, and a request function that records calls. */

import type { CloudReply, RequestFn } from "./client";
import { CloudAccount } from "./actions";
import { AccountSession, type KeyStorage } from "./session";

export function memoryStorage(initial: Record<string, string> = {}): KeyStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, String(v)),
    removeItem: (k) => void data.delete(k),
  };
}

export interface Call {
  action: string;
  payload: Record<string, unknown>;
}

/** A service stand-in: answers each action with `answer` (default success) and records the calls. */
export function fakeService(answer: (call: Call) => CloudReply | Promise<CloudReply> = () => ({ code: 1, msg: "", data: null })) {
  const calls: Call[] = [];
  const request: RequestFn = async (action, payload) => {
    const call = { action, payload };
    calls.push(call);
    return answer(call);
  };
  return { calls, request };
}

export function accountWith(request: RequestFn, signedIn = true, log: Pick<Console, "warn"> = { warn: () => {} }) {
  const storage = memoryStorage(signedIn ? { "hmc.token": "tok", "hmc.user": JSON.stringify({ id: 7, nickname: "小禾", phone: "13800138000" }) } : {});
  const session = new AccountSession(() => storage, undefined);
  return { storage, session, account: new CloudAccount(request, session, log) };
}

interface Kept {
  data: Record<string, unknown>;
  deleted: boolean;
  create_time: number;
  update_time: number;
}

/**
 * A service stand-in that keeps records as the sync service does: the last save or deletion to
 * arrive wins, each with the service's time, and a deletion's `edit_time` is kept with it.
 * `offline` makes every request fail as an unreachable service does.
 */
export function memoryService(clock: () => number) {
  const records = new Map<string, Kept>();
  const calls: Call[] = [];
  const state = { offline: false };
  const request: RequestFn = async (action, payload) => {
    if (state.offline) return { code: -1, msg: "网络连接失败：connection refused", data: null };
    calls.push({ action, payload });
    const now = clock();
    const key = `${String(payload.type)}:${String(payload.id ?? (payload.data as Record<string, unknown> | undefined)?.id)}`;
    const put = (data: Record<string, unknown>, deleted: boolean) =>
      records.set(key, { data, deleted, create_time: records.get(key)?.create_time ?? now, update_time: now });
    if (action === "save") {
      put({ ...(payload.data as Record<string, unknown>) }, false);
      return { code: 1, msg: "", data: { update_time: now } };
    }
    if (action === "del") {
      put(payload.edit_time === undefined ? {} : { edit_time: payload.edit_time }, true);
      return { code: 1, msg: "", data: { update_time: now } };
    }
    if (action === "pull") {
      const keys: Record<string, string> = { group: "groups", project: "projects", task: "tasks", log: "logs", note: "notes", sticky: "stickies", session: "sessions", week: "weeks" };
      const data: Record<string, unknown[]> = Object.fromEntries(Object.values(keys).map((k) => [k, []]));
      for (const [k, r] of records) {
        if (r.update_time <= Number(payload.since ?? 0)) continue;
        const [type, id] = [k.slice(0, k.indexOf(":")), k.slice(k.indexOf(":") + 1)];
        data[keys[type]].push({ ...r.data, id, create_time: r.create_time, update_time: r.update_time, deleted: r.deleted });
      }
      return { code: 1, msg: "", data: { data, server_time: now } };
    }
    return { code: 1, msg: "", data: null };
  };
  return { records, calls, state, request };
}
