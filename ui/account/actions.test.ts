import { describe, expect, it } from "vitest";
import { createRequestClient, type CloudReply, type RelayRequest } from "./client";
import { CloudAccount } from "./actions";
import { AccountSession } from "./session";
import { accountWith, fakeService, memoryStorage } from "./testing";

const reply = (code: number, data: unknown = null, msg = ""): CloudReply => ({ code, msg, data });

describe("account actions", () => {
  it("login and register send their payloads in order, store token and user and tell the listeners", async () => {
    const user = { id: 3, nickname: "阿禾", phone: "13900000000" };
    const service = fakeService(() => reply(1, { token: "t-1", user }));
    const { account, session, storage } = accountWith(service.request, false);
    let heard = 0;
    session.subscribe(() => heard++);
    session.subscribe(() => {
      throw new Error("a failing listener is ignored");
    });

    expect(await account.login(" 13900000000 ", " pw 123 ")).toEqual({ ok: true, msg: "登录成功", user });
    expect(await account.register(" 13900000000", "secret1", " 阿禾 ")).toEqual({ ok: true, msg: "注册成功", user });
    expect(service.calls.map((c) => [c.action, Object.keys(c.payload), c.payload])).toEqual([
      ["login", ["phone", "password", "platform"], { phone: "13900000000", password: " pw 123 ", platform: "windows" }],
      ["register", ["phone", "password", "nickname", "platform"], { phone: "13900000000", password: "secret1", nickname: "阿禾", platform: "windows" }],
    ]);
    expect(storage.data.get("hmc.token")).toBe("t-1");
    expect(JSON.parse(storage.data.get("hmc.user")!)).toEqual(user);
    expect(session.isSignedIn()).toBe(true);
    expect(heard).toBe(2);
  });

  it("answers the service's message, or its own when there is none", async () => {
    const cases: [CloudReply, string, string][] = [
      [reply(0, null, "手机号或密码不对"), "手机号或密码不对", "手机号或密码不对"],
      [reply(0), "登录失败", "注册失败"],
      [reply(-1, null, "网络连接失败：timeout"), "网络连接失败：timeout", "网络连接失败：timeout"],
      [reply(1, { user: {} }), "登录失败", "注册失败"],
    ];
    for (const [answer, loginMsg, registerMsg] of cases) {
      const { account, session } = accountWith(fakeService(() => answer).request, false);
      expect(await account.login("13900000000", "secret1")).toEqual({ ok: false, msg: loginMsg });
      expect(await account.register("13900000000", "secret1", "")).toEqual({ ok: false, msg: registerMsg });
      expect(session.isSignedIn()).toBe(false);
    }
  });

  it("sends nothing of save, del, pull or profile while signed out", async () => {
    const service = fakeService();
    const { account } = accountWith(service.request, false);
    expect(await account.save("task", { id: "t" })).toBe(false);
    expect(await account.del("task", "t")).toBe(false);
    expect(await account.pull()).toBeNull();
    expect(await account.profile()).toBeNull();
    expect(service.calls).toEqual([]);
  });

  it("signs out on a 401 from profile, save, del and pull", async () => {
    const run = {
      profile: (a: ReturnType<typeof accountWith>["account"]) => a.profile(),
      save: (a: ReturnType<typeof accountWith>["account"]) => a.save("note", { id: "n" }),
      del: (a: ReturnType<typeof accountWith>["account"]) => a.del("note", "n"),
      pull: (a: ReturnType<typeof accountWith>["account"]) => a.pull(),
    };
    for (const [name, act] of Object.entries(run)) {
      const { account, session, storage } = accountWith(fakeService(() => reply(401, null, "登录已失效")).request);
      let heard = 0;
      session.subscribe(() => heard++);
      await act(account);
      expect(session.isSignedIn(), name).toBe(false);
      expect([...storage.data.keys()], name).toEqual([]);
      expect(heard, name).toBe(1);
    }
  });

  it("logs a failed save, and answers the pull result inside data", async () => {
    const warnings: unknown[][] = [];
    const pulled = { tasks: [{ id: "t" }] };
    const service = fakeService((c) => (c.action === "save" ? reply(0, null, "磁盘满了") : reply(1, { data: pulled })));
    const { account } = accountWith(service.request, true, { warn: (...a: unknown[]) => void warnings.push(a) });
    expect(await account.save("sticky", { id: "st" })).toBe(false);
    expect(warnings).toEqual([["[cloud] 同步失败 sticky:", "磁盘满了"]]);
    expect(await account.pull()).toEqual(pulled);
    expect(service.calls.at(-1)).toEqual({ action: "pull", payload: { since: 0 } });

    const empty = accountWith(fakeService(() => reply(1, {})).request).account;
    expect(await empty.pull()).toBeNull();
  });

  it("profile and nickname update the stored user; logout removes the keys whatever the answer", async () => {
    const service = fakeService((c) =>
      c.action === "profile" ? reply(1, { user: { id: 7, nickname: "新名字", phone: "13800138000" } }) : c.action === "logout" ? reply(-1, null, "断网") : reply(1),
    );
    const { account, session, storage } = accountWith(service.request);
    expect((await account.profile())?.nickname).toBe("新名字");
    expect(session.user()?.nickname).toBe("新名字");
    expect(storage.data.get("hmc.token")).toBe("tok");

    expect(await account.nickname("禾苗")).toEqual({ ok: true, msg: "已保存" });
    expect(session.user()).toEqual({ id: 7, nickname: "禾苗", phone: "13800138000" });

    await account.logout();
    expect([...storage.data.keys()]).toEqual([]);
    expect(session.user()).toBeNull();

    const refused = accountWith(fakeService(() => reply(0)).request).account;
    expect(await refused.nickname("x")).toEqual({ ok: false, msg: "改不了" });
  });

  it("logout still carries the token although the keys go at once", async () => {
    const storage = memoryStorage({ "hmc.token": "tok", "hmc.user": "{}" });
    const session = new AccountSession(() => storage, undefined);
    const sent: RelayRequest[] = [];
    let answer: (v: { status: number; body: unknown }) => void = () => {};
    const request = createRequestClient({
      serviceBase: () => "",
      token: () => session.token(),
      relay: (r) => {
        sent.push(r);
        return new Promise((res) => (answer = res));
      },
    });
    const done = new CloudAccount(request, session).logout();
    expect(session.isSignedIn()).toBe(false);
    answer({ status: 200, body: { code: 1 } });
    await done;
    expect(sent.map((r) => [r.url, r.token])).toEqual([["/index.php/api/hm/logout", "tok"]]);
  });
});
