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
