import { describe, expect, it } from "vitest";
import { createDayLog, type FocusSession, type TimeSlice } from "../../state/document";
import { doc, task, TODAY } from "../../work/testTasks";
import { dueSummary } from "../../state/due";
import { dashboardModel, dueStripModel, greeting, summaryTimeLine } from "./dashboardRules";

const at = (h: number, m = 0, day = 5) => new Date(2026, 2, day, h, m).getTime();
const slice = (id: string, h: number, minutes: number, category: TimeSlice["category"], day = 5): TimeSlice =>
  ({ id, start: at(h, 0, day), end: at(h, 0, day) + minutes * 60_000, app: "a", title: "", category, taskId: null });
const session = (startedAt: number, durationMin: number): FocusSession =>
  ({ id: `f_${startedAt}`, taskId: null, durationMin, startedAt, endedAt: startedAt + durationMin * 60_000, interruptions: 0 });

describe("greeting", () => {
  it.each([
    [at(5, 59), "", "还没睡呀"],
    [at(6), "", "早上好"],
    [at(10, 59), "", "早上好"],
    [at(11), "", "中午好"],
    [at(13, 59), "", "中午好"],
    [at(14), "", "下午好"],
    [at(18), "", "晚上好"],
    [at(23), "", "夜深了"],
    [at(9), " 老板 ", "早上好，老板"],
    [at(9), "   ", "早上好"],
  ])("at %s with name %j", (now, name, text) => {
    expect(greeting(now, name)).toBe(text);
  });
});

describe("today on the dashboard", () => {
  it("with no tasks reads 0 % and 全清了", () => {
    const m = dashboardModel(doc({}), at(9, 30), []);
    expect(m.progress).toBe(0);
    expect(m.dateLine).toBe("3月5日 周四 · 今天完成 0 件，全清了");
    expect(m.petLine).toBe("今天可以早点收工");
  });

  it("with two of four done reads 50 % and two on the way; other days' tasks do not count", () => {
    const tasks = [
      task("a", { status: "done" }), task("b", { status: "done" }), task("c", { status: "doing" }), task("d", { status: "postponed" }),
      task("e", { status: "done", planDate: "2026-03-04" }), task("f", { planDate: "2026-03-06" }),
    ];
    const m = dashboardModel(doc({ tasks }), at(15), []);
    expect(m.progress).toBe(50);
    expect(m.dateLine).toBe("3月5日 周四 · 今天完成 2 件，还有 2 件在路上");
    expect(m.counts).toEqual({ total: 4, done: 2, doing: 1, postponed: 1, open: 2 });
    expect(m.petLine).toBe("我陪你把剩下的做完");
    expect(m.weekDone).toBe(3);
    expect(m.week.doneLine).toBe("完成 3 项");
  });

  it("on a Monday whose plan holds only Friday's postponed work, never says 全清了 or 早点收工", () => {
    const monday = (h: number) => new Date(2026, 2, 9, h).getTime();
    const tasks = [task("a", { status: "postponed", planDate: "2026-03-06", postponedTo: ["2026-03-09"], postponeCount: 1 })];
    const m = dashboardModel(doc({ tasks }), monday(9), []);
    expect(m.dateLine).toBe("3月9日 周一 · 今天完成 0 件，还有 1 件在路上");
    expect(m.petLine).toBe("我陪你把剩下的做完");
    expect(m.counts).toMatchObject({ total: 1, postponed: 1, open: 1 });
    // Done on Monday, it counts as Monday's and no longer as Friday's.
    const done = [{ ...tasks[0], status: "done" as const, doneAt: monday(11) }];
    expect(dashboardModel(doc({ tasks: done }), monday(12), []).dateLine).toBe("3月9日 周一 · 今天完成 1 件，全清了");
    expect(dashboardModel(doc({ tasks: done }), new Date(2026, 2, 6, 12).getTime(), []).counts).toMatchObject({ total: 1, done: 0, postponed: 1 });
  });

  it("shows a running timer only while its task exists", () => {
    const running = { taskId: "a", startedAt: at(9) };
    expect(dashboardModel(doc({ tasks: [task("a", { title: "写方案" })], running }), at(10), []).runningTitle).toBe("写方案");
    expect(dashboardModel(doc({ tasks: [], running }), at(10), []).runningTitle).toBeNull();
  });

  it("reads the clock-in, today's focus records, energy and mood note", () => {
    const s = doc({
      logs: { [TODAY]: { ...createDayLog(TODAY), clockIn: at(9, 2), energy: 4, moodNote: "还行" } },
      sessions: [session(at(9), 25), session(at(14), 50), session(at(23, 50, 4), 25)],
    });
    const m = dashboardModel(s, at(15), []);
    expect([m.clockInBadge, m.footer.clockIn]).toEqual(["上班 09:02", "上班 09:02"]);
    expect(m.focus).toEqual({ count: 2, minutes: 75 });
    expect([m.energy, m.moodNote]).toEqual([4, "还行"]);
    const none = dashboardModel(doc({}), at(15), []);
    expect([none.clockInBadge, none.footer.clockIn, none.energy]).toEqual(["未打卡", "还没打卡", null]);
  });

  it("sums today's sampled and stored time into 今日小结 and the footer, and the week chart", () => {
    const stored = [slice("s1", 9, 60, "coding"), slice("s2", 9, 45, "coding", 4)];
    const usage = [slice("u1", 10, 59.6, "doc"), slice("u2", 14, 40, "chat"), slice("u3", 15, 20, "browse"), slice("u4", 16, 30, "idle")];
    const m = dashboardModel(doc({ slices: stored }), at(17), usage);
    expect(m.summaryLine).toBe("深度 2 小时 · 沟通 40 分钟");
    expect(m.footer.time).toBe("深度 2 小时 · 沟通 40 分钟 · 其他 20 分钟");
    expect(m.week.total).toBe("累计 2 小时 45 分");
  });
});

describe("今日小结 time line", () => {
  it.each([
    [119.6, 40.4, "深度 2 小时 · 沟通 40 分钟"],
    [119.4, 0.2, "深度 1 小时 59 分 · 沟通 0 分钟"],
    [0, 0, "深度 0 分钟 · 沟通 0 分钟"],
    [185, 59.5, "深度 3 小时 5 分 · 沟通 1 小时"],
    [0, 125, "深度 0 分钟 · 沟通 2 小时 5 分"],
  ])("deep %s and comm %s", (deep, comm, line) => {
    expect(summaryTimeLine(deep, comm)).toBe(line);
  });
});

describe("the line of deadlines", () => {
  it("counts what is overdue and due today and names the first three, overdue first", () => {
    const due = (id: string, date: string, time: string) => task(id, { due: { date, time } });
    const tasks = [due("周报", TODAY, "17:00"), due("报销", "2026-03-04", "18:00"), due("合同", TODAY, ""), due("评审", TODAY, "11:00"), due("下周", "2026-03-12", "")];
    expect(dueStripModel(dueSummary(tasks, at(10)), at(10))).toEqual({
      count: "已逾期 1 件 · 今天到期 3 件",
      overdue: true,
      items: [
        { id: "报销", title: "报销", time: "昨天 18:00", overdue: true },
        { id: "评审", title: "评审", time: "11:00", overdue: false },
        { id: "周报", title: "周报", time: "17:00", overdue: false },
      ],
      more: 1,
    });
    expect(dueStripModel(dueSummary([due("周报", TODAY, "17:00")], at(10)), at(10))?.count).toBe("今天到期 1 件");
    expect(dueStripModel(dueSummary([due("下周", "2026-03-12", "")], at(10)), at(10))).toBeNull();
  });
});
