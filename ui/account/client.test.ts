import { describe, expect, it } from "vitest";
import { createRequestClient, type RelayRequest } from "./client";

const base = () => "http://127.0.0.1:9";

describe("request client", () => {
  it("relays through the host with the token and takes an object with a numeric code as the reply", async () => {
    const sent: RelayRequest[] = [];
    const client = createRequestClient({
      serviceBase: base,
      token: () => "tok",
      relay: async (r) => {
        sent.push(r);
        return { status: 401, body: { code: 401, msg: "登录已失效", data: null } };
      },
    });
    expect(await client("pull", { since: 0 })).toEqual({ code: 401, msg: "登录已失效", data: null });
    expect(sent).toEqual([{ url: "http://127.0.0.1:9/index.php/api/hm/pull", method: "POST", body: '{"since":0}', token: "tok" }]);
  });

  it("turns a relayed reply that is not a service reply into 服务器返回异常", async () => {
    const cases: [unknown, unknown, string][] = [
      [502, null, "服务器返回异常（HTTP 502）"],
      [200, { code: "1" }, "服务器返回异常（HTTP 200）"],
      [200, [1, 2], "服务器返回异常（HTTP 200）"],
      [undefined, null, "服务器返回异常（HTTP ?）"],
    ];
    for (const [status, body, msg] of cases) {
      const client = createRequestClient({ serviceBase: base, token: () => "", relay: async () => ({ status, body }) });
      expect(await client("login", {})).toEqual({ code: 0, msg, data: null });
    }
  });

  it("answers code -1 with the error said in Chinese when the request throws", async () => {
    const relayed = createRequestClient({
      serviceBase: base,
      token: () => "",
      relay: async () => {
        throw new Error("网络连接失败：Couldn't connect to server");
      },
    });
    expect(await relayed("login", {})).toEqual({ code: -1, msg: "网络连接失败：服务器没有接通，过会儿再试", data: null });

    const direct = createRequestClient({
      serviceBase: base,
      token: () => "",
      relay: null,
      fetch: async () => {
        throw new TypeError("Failed to fetch");
      },
    });
    expect(await direct("login", {})).toEqual({ code: -1, msg: "连不上服务器，检查一下网络", data: null });
  });

  it("without the host posts the JSON itself with the content type and the token", async () => {
    const seen: { url: string; init: RequestInit }[] = [];
    const client = createRequestClient({
      serviceBase: base,
      token: () => "tok",
      relay: null,
      fetch: (async (url: string, init: RequestInit) => {
        seen.push({ url, init });
        return new Response(JSON.stringify({ code: 1, msg: "ok", data: { user: { id: 1 } } }), { status: 200 });
      }) as typeof fetch,
    });
    expect(await client("profile", {})).toEqual({ code: 1, msg: "ok", data: { user: { id: 1 } } });
    expect(seen[0].url).toBe("http://127.0.0.1:9/index.php/api/hm/profile");
    expect(seen[0].init).toMatchObject({
      method: "POST",
      body: "{}",
      headers: { "Content-Type": "application/json; charset=utf-8", "X-Token": "tok" },
    });
  });
});
