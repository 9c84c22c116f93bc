import { describe, expect, it } from "vitest";
import type { TimeEntry } from "../../state/document";
import { weeklyReport } from "../../work/logs/logRules";
import { projectRanking, statsModel, weekChart, weekDays } from "../../work/stats/statsRules";
import { doc, NOW, project, task } from "../../work/testTasks";
import { dashboardModel } from "./dashboardRules";

const at = (day: number, h: number, m = 0) => new Date(2026, 2, 5 + day, h, m).getTime();
const entry = (id: string, h: number, minutes: number): TimeEntry => ({ id, start: at(0, h), end: at(0, h) + minutes * 60_000, source: "timer" });

describe("the views' figures count the timer where the sampler saw nothing (serve mode)", () => {
  // Four timed hours today, no sampled slice at all.
  const s = doc({
    projects: [project("p")],
    tasks: [task("a", { projectId: "p", spentMin: 180, entries: [entry("e1", 5, 180)] }), task("b", { projectId: "p" })],
    running: { taskId: "b", startedAt: at(0, 9) },
  });

  it("今日小结 and the week chart say the timed time beside the sampled split", () => {
    const m = dashboardModel(s, NOW, []);
    expect(m.summaryLine).toBe("深度 0 分钟 · 沟通 0 分钟");
    expect(m.timedLine).toBe("任务计时 4 小时");
    expect(weekChart(weekDays(s, NOW)).timed).toBe("计时 4 小时");
  });

  it("统计 adds the fourteen days' timed time, and the ranking counts the running stretch", () => {
    expect(statsModel(s, NOW).timedLine).toBe("任务计时 4 小时");
    expect(projectRanking(s, NOW).map((r) => r.duration)).toEqual(["4 小时"]);
  });

  it("周报 tells the booked time in a sentence of its own, and none when nothing was timed", () => {
    expect(weeklyReport(s, NOW, null, NOW).endsWith("本周完成 0 项，深度工作 0分钟、沟通协作 0分钟。任务计时共 4小时。")).toBe(true);
    expect(weeklyReport(doc({}), NOW, null, NOW).endsWith("深度工作 0分钟、沟通协作 0分钟。")).toBe(true);
  });
});
