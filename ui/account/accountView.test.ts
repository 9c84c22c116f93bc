import { describe, expect, it } from "vitest";
import { createDefaultState, type AppState } from "../state/document";
import { Store } from "../state/store";
import { bookWith, EMPTY_BOOK } from "../state/syncBook";
import { badgeText, credentialProblem, lastSyncText, pullIntoStore, pushEverything, recordCount, submitCredentials, waitingText } from "./accountView";
import type { CloudReply, RequestFn } from "./client";
import { Outbox } from "./outbox";
import { accountWith, fakeService } from "./testing";

const T0 = new Date(2026, 2, 5, 9).getTime();

describe("account view rules", () => {
  it("checks phone and password before anything is sent", async () => {
    const cases: [string, string, string | null][] = [
      [" 13800138000 ", "123456", null],
      ["13800138000", " 1234 ", null],
      ["138001380001", "123456", "手机号填 11 位"],
      ["12800138000", "123456", "手机号填 11 位"],
      ["1380013800a", "123456", "手机号填 11 位"],
      ["13800138000", "12345", "密码至少 6 位"],
    ];
    for (const [phone, password, problem] of cases) expect(credentialProblem(phone, password), phone + password).toBe(problem);

    const service = fakeService();
    const { account } = accountWith(service.request, false);
    const outcome = await submitCredentials(account, "login", { phone: "13800138000", password: "12345", nickname: "" });
    expect(outcome).toEqual({ ok: false, message: { text: "密码至少 6 位", ok: false }, user: null });
    expect(service.calls).toEqual([]);
  });

  it("signs in with the trimmed phone and says so", async () => {
    const user = { id: 9, nickname: "", phone: "13800138000" };
    const service = fakeService(() => ({ code: 1, msg: "", data: { token: "t", user } }));
    const { account } = accountWith(service.request, false);
    const login = await submitCredentials(account, "login", { phone: " 13800138000 ", password: "secret1", nickname: "" });
    expect(login).toEqual({ ok: true, message: { text: "登录成功，之后每次改动都会自动同步到云端", ok: true }, user });
    expect(service.calls[0].payload.phone).toBe("13800138000");
  });

  it("badge, record count and the outbox line", () => {
    const badges: [Parameters<typeof badgeText>[0], string][] = [
      [{ nickname: "小禾苗", phone: "13800138000" }, "禾苗"],
      [{ nickname: "小林同学" }, "小林"],
      [{ nickname: "王老师" }, "王"],
      [{ nickname: "张哥" }, "张"],
      // Only the word of address: it is all there is to show.
      [{ nickname: "同学" }, "同学"],
      [{ nickname: "Tom Lee" }, "TL"],
      [{ nickname: "amy" }, "A"],
      [{ nickname: " ", phone: "13800138000" }, "00"],
      [{ nickname: "😀😁😂" }, "😁😂"],
      [null, "我"],
    ];
    for (const [user, badge] of badges) expect(badgeText(user)).toBe(badge);
    const s: AppState = { ...createDefaultState(T0), weeklyLogs: { "2026-03-02": "x" }, notes: [{ id: "n", content: "c", taskId: null, createdAt: 0 }] };
    // Before any push the service holds nothing of this computer's.
    expect(recordCount(s)).toBe(0);
    const marks = { "note:n": { seen: 5, edited: 1 }, "week:week_2026-03-02": { edited: 2, queued: 1 }, "task:t_gone": { seen: 5, edited: 3, gone: true } };
    expect(recordCount({ ...s, sync: bookWith(marks) })).toBe(1);
    expect([waitingText(3), waitingText(0)]).toEqual(["3 条改动等待上传", "改动都已上传"]);
    expect(lastSyncText(null, T0)).toBe("还没有同步过");
    expect(lastSyncText(new Date(2026, 2, 5, 8, 7).getTime(), T0)).toBe("上次同步 08:07");
    expect(lastSyncText(new Date(2026, 2, 4, 18, 30).getTime(), T0)).toBe("上次同步 3月4日 18:30");
  });

  it("pushing an empty document says 0 records went up; failures are counted", async () => {
    const outboxOf = (request: RequestFn, initial: AppState) =>
      new Outbox({ store: new Store({ initial, clock: () => T0 }), account: accountWith(request, true, { warn: () => {} }).account, storage: () => null });
    const empty = { ...createDefaultState(T0), logs: {} };
    expect(await pushEverything(outboxOf(fakeService().request, empty), () => {})).toEqual({ text: "已把本机 0 条数据同步到云端", ok: true });
    const broken = outboxOf(fakeService(() => ({ code: -1, msg: "断网", data: null })).request, createDefaultState(T0));
    expect(await pushEverything(broken, () => {})).toEqual({
      text: "同步完成，成功 0 条，失败 1 条（检查网络后重试）",
      ok: false,
    });
  });

  it("a pull that changes nothing leaves the document alone; one that does replaces it", async () => {
    const store = new Store({ initial: { ...createDefaultState(T0), logs: {}, sync: { ...EMPTY_BOOK, account: "7" } }, clock: () => T0 });
    const pullWith = (answer: () => CloudReply) => pullIntoStore(new Outbox({ store, account: accountWith(fakeService(answer).request).account, storage: () => null }));

    const before = store.state;
    expect(await pullWith(() => ({ code: 1, msg: "", data: { data: { tasks: [] } } }))).toEqual({ text: "云端没有新数据", ok: true });
    expect(store.state).toBe(before);

    const cloud = { data: { stickies: [{ id: "st_1", content: "云", update_time: 9 }] } };
    expect(await pullWith(() => ({ code: 1, msg: "", data: cloud }))).toEqual({ text: "从云端更新了 1 条数据", ok: true });
    expect(store.state.stickies[0].content).toBe("云");
    const after = store.state;
    expect(await pullWith(() => ({ code: 1, msg: "", data: cloud }))).toEqual({ text: "云端没有新数据", ok: true });
    expect(store.state).toBe(after);

    expect(await pullWith(() => ({ code: -1, msg: "断网", data: null }))).toEqual({ text: "拉取失败，检查网络或重新登录", ok: false });
  });
});
