import { describe, expect, it } from "vitest";
import { createDefaultState, type AppState } from "../state/document";
import { badgeText, credentialProblem, pullIntoStore, pushEverything, recordCount, submitCredentials } from "./accountView";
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

  it("badge and record count", () => {
    expect(badgeText({ nickname: "小禾苗", phone: "13800138000" })).toBe("禾苗");
    expect(badgeText({ nickname: " ", phone: "13800138000" })).toBe("00");
    expect(badgeText({ nickname: "😀😁😂" })).toBe("😁😂");
    expect(badgeText(null)).toBe("我");
    const s: AppState = { ...createDefaultState(T0), weeklyLogs: { "2026-03-02": "x" }, notes: [{ id: "n", content: "c", taskId: null, createdAt: 0 }] };
    expect(recordCount(s)).toBe(3); // today's day record, the note, the weekly report
  });

  it("pushing an empty document says 0 records went up; failures are counted", async () => {
    const empty = { ...createDefaultState(T0), logs: {} };
    const ok = accountWith(fakeService().request).account;
    expect(await pushEverything(ok, empty, () => {})).toEqual({ text: "已把本机 0 条数据同步到云端", ok: true });
    const broken = accountWith(fakeService(() => ({ code: -1, msg: "断网", data: null })).request, true, { warn: () => {} }).account;
    expect(await pushEverything(broken, createDefaultState(T0), () => {})).toEqual({
      text: "同步完成，成功 0 条，失败 1 条（检查网络后重试）",
      ok: false,
    });
  });

  it("a pull that changes nothing leaves the document alone; one that does replaces it", async () => {
    const state = { ...createDefaultState(T0), logs: {} };
    let replaced: unknown = null;
    const store = { state, ops: { replaceState: (doc: unknown) => void (replaced = doc) } } as never;

    const nothing = accountWith(fakeService(() => ({ code: 1, msg: "", data: { data: { tasks: [] } } })).request).account;
    expect(await pullIntoStore(nothing, store)).toEqual({ text: "云端没有新数据", ok: true });
    expect(replaced).toBeNull();

    const some = accountWith(fakeService(() => ({ code: 1, msg: "", data: { data: { stickies: [{ id: "st_1", content: "云" }] } } })).request).account;
    expect(await pullIntoStore(some, store)).toEqual({ text: "从云端更新了 1 条数据", ok: true });
    expect((replaced as AppState).stickies[0].content).toBe("云");

    const down = accountWith(fakeService(() => ({ code: -1, msg: "断网", data: null })).request).account;
    expect(await pullIntoStore(down, store)).toEqual({ text: "拉取失败，检查网络或重新登录", ok: false });
  });
});
