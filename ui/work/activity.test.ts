import { describe, expect, it } from "vitest";
import { axisRows, axisTotal, slicesOfDay, timeSplit, toTimeSlices } from "./activity";
import type { TimeSlice } from "../state/document";

const MIDNIGHT = new Date(2026, 2, 5).getTime();
const at = (h: number, m = 0, s = 0) => MIDNIGHT + ((h * 60 + m) * 60 + s) * 1000;
const usage = (id: string, start: number, end: number, category: string, app = "Code", title = "main.ts") => ({ id, start, end, app, title, category });
const slice = (start: number, minutes: number, category: TimeSlice["category"], app = "Code"): TimeSlice =>
  ({ id: `s${start}`, start, end: start + minutes * 60_000, app, title: "t", category, taskId: null });

describe("usage slices to time slices", () => {
  it("keeps records from since on that last 30 s or more, unknown categories as other, sorted", () => {
    const text = JSON.stringify([
      usage("late", at(10), at(10, 5), "chat", "WeChat"),
      usage("before", at(0) - 60_000, at(0, 2), "coding"),
      usage("short", at(9), at(9, 0, 29), "coding"),
      usage("edge", at(9, 1), at(9, 1, 30), "doc"),
      usage("odd", at(9, 30), at(9, 40), "gaming"),
    ]);
    expect(toTimeSlices(text, MIDNIGHT)).toEqual([
      { id: "edge", start: at(9, 1), end: at(9, 1, 30), app: "Code", title: "main.ts", category: "doc", taskId: null },
      { id: "odd", start: at(9, 30), end: at(9, 40), app: "Code", title: "main.ts", category: "other", taskId: null },
      { id: "late", start: at(10), end: at(10, 5), app: "WeChat", title: "main.ts", category: "chat", taskId: null },
    ]);
  });

  it.each(["not json", "{}", "null", '"[]"'])("gives null for %j", (text) => {
    expect(toTimeSlices(text, MIDNIGHT)).toBeNull();
  });
});

describe("time split", () => {
  it("idle counts in the total only, browse and unknown as other", () => {
    const split = timeSplit([
      slice(at(9), 30, "coding"), slice(at(10), 15, "design"), slice(at(11), 1.5, "doc"),
      slice(at(12), 20, "chat"), slice(at(13), 10, "meeting"),
      slice(at(14), 5, "browse"), slice(at(15), 2, "other"), { ...slice(at(16), 3, "other"), category: "x" as TimeSlice["category"] },
      slice(at(17), 60, "idle"),
    ]);
    expect(split).toEqual({ deep: 46.5, comm: 30, other: 10, total: 146.5 });
  });

  it("a day's stored slices are those starting on it, in order", () => {
    const s = [slice(at(23, 50), 20, "coding"), slice(at(8), 5, "doc"), slice(at(0) - 60_000, 5, "doc")];
    expect(slicesOfDay(s, "2026-03-05").map((x) => x.start)).toEqual([at(8), at(23, 50)]);
  });
});

describe("time-axis rows", () => {
  it("times with an en dash, bars against the longest slice but at least 4 %, hover text", () => {
    const rows = axisRows([slice(at(9, 2, 30), 40, "coding"), slice(at(10), 1, "chat", "WeChat"), slice(at(10, 5), 20, "gaming" as TimeSlice["category"])]);
    expect(rows.map(({ span, app, color, width, duration, hover }) => ({ span, app, color, width, duration, hover }))).toEqual([
      { span: "09:02–09:42", app: "Code", color: "#6ba348", width: 100, duration: "40 分钟", hover: "Code · t" },
      { span: "10:00–10:01", app: "WeChat", color: "#cfa245", width: 4, duration: "1 分钟", hover: "WeChat · t" },
      { span: "10:05–10:25", app: "Code", color: "#a9b79c", width: 50, duration: "20 分钟", hover: "Code · t" },
    ]);
  });

  it("scales short days against at least one minute", () => {
    expect(axisRows([slice(at(9), 0.5, "doc")])[0].width).toBe(50);
    expect(axisTotal([slice(at(9), 50, "idle"), slice(at(10), 25, "doc")])).toBe("共 1 小时 15 分");
  });
});

describe("away time on the axis", () => {
  it("shows an idle slice without a program as 空闲", () => {
    const away: TimeSlice = { id: "i", start: at(12), end: at(12, 30), app: "", title: "", category: "idle", taskId: null };
    const [row] = axisRows([away]);
    expect(row).toMatchObject({ app: "空闲", hover: "空闲", color: "#dde5d4", duration: "30 分钟" });
    expect(timeSplit([away])).toEqual({ deep: 0, comm: 0, other: 0, total: 30 });
  });
});
