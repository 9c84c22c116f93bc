/**
 * The request client of the cloud service: POST {service base}/index.php/api/hm/{action} with a
 * JSON payload and the login token. Inside the host it goes through the relay `net_request`,
 * without the host straight to the service. It always answers a reply and never throws.
 */

import { plainFailure } from "../state/failureWords";

export interface CloudReply {
  /** 1 success, 401 not signed in or token expired, -1 the request failed, anything else a failure. */
  code: number;
  msg: string;
  data: unknown;
}

export interface RelayRequest {
  url: string;
  method: string;
  body: string;
  token: string;
}

export interface ClientDeps {
  serviceBase: () => string;
  token: () => string;
  /** The host's relay; null without the host. Throws with the relay's error text. */
  relay: ((request: RelayRequest) => Promise<{ status: unknown; body: unknown }>) | null;
  fetch?: typeof fetch;
}

export type RequestFn = (action: string, payload: Record<string, unknown>) => Promise<CloudReply>;

export const serviceAddress = (base: string, action: string): string => `${base}/index.php/api/hm/${action}`;

/** A decoded body that is a reply (an object whose `code` is a number), else null. */
function asReply(body: unknown): CloudReply | null {
  if (!body || typeof body !== "object" || Array.isArray(body)) return null;
  const b = body as Record<string, unknown>;
  if (typeof b.code !== "number") return null;
  return { code: b.code, msg: typeof b.msg === "string" ? b.msg : b.msg == null ? "" : String(b.msg), data: b.data ?? null };
}

export const unexpectedReply = (status: unknown): CloudReply => ({
  code: 0,
  msg: `服务器返回异常（HTTP ${typeof status === "number" || (typeof status === "string" && status !== "") ? status : "?"}）`,
  data: null,
});

export function createRequestClient(deps: ClientDeps): RequestFn {
  return async (action, payload) => {
    try {
      const token = deps.token();
      const body = JSON.stringify(payload);
      const url = serviceAddress(deps.serviceBase(), action);
      if (deps.relay) {
        const relayed = await deps.relay({ url, method: "POST", body, token });
        return asReply(relayed.body) ?? unexpectedReply(relayed.status);
      }
      const send = deps.fetch ?? globalThis.fetch;
      const response = await send(url, {
        method: "POST",
        headers: { "Content-Type": "application/json; charset=utf-8", "X-Token": token },
        body,
      });
      const decoded: unknown = await response.json();
      // A JSON body that is not a reply is treated like the relay treats it.
      return asReply(decoded) ?? unexpectedReply(response.status);
    } catch (e) {
      // A failed request says what happened in Chinese ("网络连接失败：连不上服务器，检查一下网络").
      return { code: -1, msg: plainFailure(e instanceof Error ? e.message : String(e)), data: null };
    }
  };
}
