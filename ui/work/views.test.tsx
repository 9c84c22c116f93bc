import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ReactElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { StoreContext } from "../components/useStore";
import type { AppState } from "../state/document";
import { Store } from "../state/store";
import { PlanView } from "./PlanView";
import { ProjectsView } from "./ProjectsView";
import { PROBE_TEXTS } from "./idleDetection";
import { TimeAxisCard } from "./TimeAxisCard";
import { NOW, doc, group, project, task } from "./testTasks";

const html = (el: ReactElement, state: AppState) =>
  renderToStaticMarkup(<StoreContext.Provider value={new Store({ initial: state })}>{el}</StoreContext.Provider>);
const text = (el: ReactElement, state: AppState) => html(el, state).replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");

// The views take the time from the shared clock: the tests' day is NOW's.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

describe("plan view", () => {
  it("an empty day: empty slots, empty columns, the quick input", () => {
    const state = doc({});
    const t = text(<PlanView state={state} />, state);
    expect(t).toContain("今日三件要事 只放今天非做不可的 ＋ 挑一件最重要的事 ＋ 再加一件 ＋ 再加一件");
    expect(t.match(/空空的，挺好/g)).toHaveLength(4);
    expect(t).toMatch(/待完成 0 .*进行中 0 .*已完成 0 .*已顺延 0/);
    expect(html(<PlanView state={state} />, state)).toContain('placeholder="+ 加个任务，回车"');
  });

  it("a key task with its time and postponements; a board card with its facts", () => {
    const state = doc({
      projects: [project("p1", [], { name: "门户网站改版" })],
      tasks: [
        task("a", { title: "核对清单", isTop3: true, spentMin: 125, postponeCount: 2, projectId: "p1", priority: 1, estimateMin: 30, note: "周五前" }),
        task("b", { title: "归档", status: "done", isTop3: true }),
      ],
    });
    const t = text(<PlanView state={state} />, state);
    expect(t).toContain("核对清单 2 小时 5 分 顺延 2 次");
    expect(t).toContain("核对清单 周五前 门户网站改版 2 小时 5 分 预计 30 分钟 高优 顺延2");
    expect(t).toContain("门户网站改版 未归类");
  });
});

describe("projects view", () => {
  it("says what is missing when there is nothing yet", () => {
    const state = doc({});
    const t = text(<ProjectsView state={state} />, state);
    expect(t).toContain("还没有分类，点右上角「新建分类」加一个");
    expect(t).toContain("还没有项目。上面填个名字（比如「2026年12月11日工作日志」），点「全部带入」再新建");
    expect(t).toContain("未归类任务 0 条 都归好类了，挺整齐");
  });

  it("a project card shows its figures", () => {
    const state = doc({
      groups: [group("g1", 0, "信息化建设工作")],
      projects: [project("p1", ["g1"], { name: "改版" })],
      tasks: [task("a", { projectId: "p1", status: "done", doneAt: NOW, spentMin: 61 }), task("b", { projectId: "p1", status: "postponed" }), task("c")],
    });
    const t = text(<ProjectsView state={state} />, state);
    expect(t).toContain("信息化建设工作 1 个项目用");
    expect(t).toContain("1 / 2 项完成");
    expect(t).toContain("本周 1 项 累计 1 小时 1 分 顺延 1 任务 2");
    expect(t).toContain("未归类任务 1 条");
  });
});

describe("time-axis card", () => {
  it("without slices shows the empty texts and no clearing", () => {
    const t = renderToStaticMarkup(<TimeAxisCard slices={[]} onClear={() => {}} />);
    expect(t).toContain("今天还没有采集到活动");
    expect(t).toContain("用别的软件干一会儿活，回到这里就会自动记上");
    expect(t).toContain("共 0 分钟");
    expect(t).not.toContain("清空");
    expect(t.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ")).toContain("编码 设计 文档 沟通 会议 检索");
  });

  it("offers 清空 only with a clear action and slices", () => {
    const slices = [{ id: "u", start: NOW, end: NOW + 5 * 60_000, app: "Code", title: "x", category: "coding" as const, taskId: null }];
    expect(renderToStaticMarkup(<TimeAxisCard slices={slices} onClear={() => {}} />)).toContain("清空");
    expect(renderToStaticMarkup(<TimeAxisCard slices={slices} title="03-04 时间轴" />)).not.toContain("清空");
    expect(renderToStaticMarkup(<TimeAxisCard slices={slices} title="03-04 时间轴" />)).toContain("03-04 时间轴");
  });

  it("says in words where the desktop hides the window in front, instead of the empty texts", () => {
    const notice = { text: PROBE_TEXTS.blind, offer: PROBE_TEXTS.offer };
    const t = renderToStaticMarkup(<TimeAxisCard slices={[]} notice={notice} onInstall={async () => ""} />);
    expect(t).toContain(PROBE_TEXTS.blind);
    expect(t).toContain(PROBE_TEXTS.offer);
    expect(t).toContain(PROBE_TEXTS.install);
    expect(t).not.toContain("今天还没有采集到活动");
    const away = [{ id: "u", start: NOW, end: NOW + 5 * 60_000, app: "", title: "", category: "idle" as const, taskId: null }];
    const withRows = renderToStaticMarkup(<TimeAxisCard slices={away} notice={{ text: PROBE_TEXTS.blind, offer: null }} />);
    expect(withRows).toContain(PROBE_TEXTS.blind);
    expect(withRows).not.toContain(PROBE_TEXTS.install);
    expect(withRows).toContain("空闲");
  });
});
