import { describe, expect, it } from "vitest";
import { Store } from "../state/store";
import { occurrenceId } from "../state/repeat";
import { draftOf, newDraft, saveDraft, type Draft } from "./editorRules";
import { dueOfDraft, editorMode, nextText, repeatDraftFor, seriesOf } from "./repeatEditor";
import { doc, NOW, task, TODAY } from "./testTasks";

/** Thursday 5 March 2026, 10:00, on a clock that moves on a second per operation. */
function make(tasks = [task("a")]) {
  let now = NOW;
  return new Store({ initial: doc({ tasks }), clock: () => (now += 1000) });
}
const fresh = (changes: Partial<Draft>): Draft => ({ ...newDraft({ planDate: TODAY, status: "todo", projectId: null }, []), title: "写日报", ...changes });

describe("the editor's due and repeat", () => {
  it("a time without a day is due on the planned day; nothing without either", () => {
    expect(dueOfDraft("", "17:00", TODAY)).toEqual({ date: TODAY, time: "17:00" });
    expect(dueOfDraft("2026-03-06", "", TODAY)).toEqual({ date: "2026-03-06", time: "" });
    expect(dueOfDraft("", "", TODAY)).toBeNull();
  });

  it("starts a choice from the planned day, and says when the next one comes", () => {
    expect(repeatDraftFor("weekly", "2026-03-09", TODAY)).toMatchObject({ weekdays: [0], monthDay: "9" });
    expect(nextText(repeatDraftFor("workdays", TODAY, TODAY), TODAY, TODAY)).toBe("下一次：今天");
    expect(nextText({ ...repeatDraftFor("weekly", TODAY, TODAY), weekdays: [4] }, TODAY, TODAY)).toBe("下一次：明天");
    expect(nextText({ ...repeatDraftFor("weekly", TODAY, TODAY), weekdays: [0] }, TODAY, TODAY)).toBe("下一次：3月9日 周一");
    expect(nextText({ ...repeatDraftFor("weekly", TODAY, TODAY), weekdays: [] }, TODAY, TODAY)).toBe("至少选一天");
    // A series that exists has made today's: it asks from tomorrow, across the weekend.
    expect(nextText(repeatDraftFor("workdays", TODAY, TODAY), "2026-03-02", "2026-03-07", "2026-03-06")).toBe("下一次：3月9日 周一");
  });

  it("a new repeating task is a series from the chosen day, due at a time of each day", () => {
    const store = make([]);
    expect(saveDraft(store.ops, fresh({ repeat: { ...repeatDraftFor("weekly", TODAY, TODAY), weekdays: [] } }), null, null, TODAY)).toBe(false);
    expect(store.state.tasks).toEqual([]);
    saveDraft(store.ops, fresh({ dueTime: "17:30", repeat: repeatDraftFor("workdays", TODAY, TODAY) }), null, null, TODAY);
    const [series, today] = store.state.tasks;
    expect(series).toMatchObject({ title: "写日报", planDate: "", due: { date: "", time: "17:30" }, repeat: { kind: "workdays", start: TODAY } });
    expect(today).toMatchObject({ id: occurrenceId(series.id, TODAY), due: { date: TODAY, time: "17:30" } });
    expect(editorMode(series, store.state.tasks)).toBe("series");
    expect(editorMode(today, store.state.tasks)).toBe("occurrence");
    expect(draftOf(series)).toMatchObject({ planDate: TODAY, dueDate: "", dueTime: "17:30", repeat: { kind: "workdays" } });
  });

  it("an occurrence changes alone, or with its whole series", () => {
    const store = make([]);
    saveDraft(store.ops, fresh({ repeat: repeatDraftFor("workdays", TODAY, TODAY) }), null, null, TODAY);
    const one = () => store.state.tasks[1];
    const series = () => seriesOf(one(), store.state.tasks)!;
    saveDraft(store.ops, { ...draftOf(one(), series()), title: "写日报（今天晚点）", dueTime: "19:00" }, one(), series(), TODAY);
    expect(one()).toMatchObject({ title: "写日报（今天晚点）", due: { date: TODAY, time: "19:00" } });
    expect(series()).toMatchObject({ title: "写日报", due: null });
    saveDraft(store.ops, { ...draftOf(one(), series()), title: "写日志", scope: "series", status: "done" }, one(), series(), TODAY);
    expect(one()).toMatchObject({ title: "写日志", status: "done", planDate: TODAY });
    expect(series()).toMatchObject({ title: "写日志", status: "todo", planDate: "", due: { date: "", time: "19:00" } });
  });

  it("a plain task given a repeat becomes the first of its series", () => {
    const store = make();
    saveDraft(store.ops, { ...draftOf(store.state.tasks[0]), repeat: repeatDraftFor("monthly", TODAY, TODAY) }, store.state.tasks[0], null, TODAY);
    const [first, series] = store.state.tasks;
    expect(series).toMatchObject({ repeat: { kind: "monthly", monthDay: 5, start: "2026-03-06" } });
    expect(first.series).toEqual({ id: series.id, day: TODAY });
    expect(editorMode(first, store.state.tasks)).toBe("occurrence");
  });
});
