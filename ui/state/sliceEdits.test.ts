import { describe, expect, it } from "vitest";
import type { SliceEdit } from "./document";
import { countedDaySlices, correctPiece, cutSlice, slicePieces, type CountedSlice, type SampledSlice } from "./sliceEdits";

const DAY = new Date(2026, 2, 5).getTime();
const at = (h: number, m = 0) => DAY + (h * 60 + m) * 60_000;

const code: SampledSlice = { id: "u_1", start: at(9), end: at(9, 5), app: "Code", title: "a.ts", category: "coding" };
const chat: SampledSlice = { id: "u_2", start: at(9, 5), end: at(9, 10), app: "WeChat", title: "群", category: "chat" };

/** "start-end category task project" per piece, minutes from midnight. */
const show = (pieces: CountedSlice[]) =>
  pieces.map((p) => `${p.id} ${(p.start - DAY) / 60_000}-${(p.end - DAY) / 60_000} ${p.category}${p.taskId ? ` t:${p.taskId}` : ""}${p.projectId ? ` p:${p.projectId}` : ""}${p.deleted ? " deleted" : ""}`);

describe("cutting and correcting one slice", () => {
  it("a slice without a correction is one piece as sampled", () => {
    expect(show(slicePieces(code))).toEqual(["u_1 540-545 coding"]);
    expect(slicePieces(code)[0]).toMatchObject({ edited: false, cutBefore: false, sliceId: "u_1", piece: 0 });
  });

  it("a cut makes two pieces alike, each then corrected on its own", () => {
    const cut = cutSlice(undefined, code, at(9, 2))!;
    const edited = correctPiece(correctPiece(cut, code, 0, { taskId: "t1" }), code, 1, { category: "doc", projectId: "p1" });
    expect(show(slicePieces(code, edited))).toEqual(["u_1 540-542 coding t:t1", "u_1~1 542-545 doc p:p1"]);
    // A second cut inside the second piece copies that piece's corrections.
    const again = cutSlice(edited, code, at(9, 4))!;
    expect(show(slicePieces(code, again))).toEqual(["u_1 540-542 coding t:t1", "u_1~1 542-544 doc p:p1", "u_1~2 544-545 doc p:p1"]);
  });

  it.each([
    ["at the slice's start: it only parts it from the slice before", at(9), 1, true],
    ["before the slice", at(8), null, false],
    ["at its end", at(9, 5), null, false],
  ])("a cut %s", (_, where, pieces, cutBefore) => {
    const cut = cutSlice(undefined, code, where);
    if (pieces === null) {
      expect(cut).toBeNull();
      return;
    }
    expect(slicePieces(code, cut!)).toHaveLength(pieces);
    expect(slicePieces(code, cut!)[0].cutBefore).toBe(cutBefore);
    expect(cutSlice(cut!, code, where)).toBeNull(); // the same cut twice changes nothing
  });

  it("a task and a project exclude each other; taking back a deletion leaves no mark", () => {
    let edit = correctPiece(undefined, code, 0, { projectId: "p1" });
    edit = correctPiece(edit, code, 0, { taskId: "t1" });
    expect(edit.pieces[0]).toEqual({ taskId: "t1", projectId: null });
    edit = correctPiece(edit, code, 0, { deleted: true });
    expect(slicePieces(code, edit)[0].deleted).toBe(true);
    edit = correctPiece(edit, code, 0, { deleted: false });
    expect(edit.pieces[0]).toEqual({ taskId: "t1", projectId: null });
  });

  it("a slice of today that grew since it was corrected keeps its cuts; its last piece grows", () => {
    const early = { ...code, end: at(9, 3) };
    const edit = cutSlice(undefined, early, at(9, 2))!;
    expect(edit.end).toBe(at(9, 3));
    expect(show(slicePieces(code, edit))).toEqual(["u_1 540-542 coding", "u_1~1 542-545 coding"]);
    // The next correction keeps the slice as it is then.
    expect(correctPiece(edit, code, 1, { category: "doc" }).end).toBe(at(9, 5));
  });
});

describe("countedDaySlices: what every time figure counts", () => {
  const edits: Record<string, SliceEdit> = {
    u_2: correctPiece(undefined, chat, 0, { deleted: true }),
    u_9: correctPiece(undefined, { id: "u_9", start: at(8), end: at(8, 5), app: "Figma", title: "稿", category: "design" }, 0, { taskId: "t1" }),
  };

  it.each([
    ["sampled slices with corrections; a deleted piece is left out", [code, chat], [], ["u_1 540-545 coding", "u_9 480-485 design t:t1"]],
    ["a corrected slice the host no longer holds counts from what the correction kept", [], [], ["u_9 480-485 design t:t1"]],
    ["a stored slice with the id and start of a sampled one counts once", [code], [{ ...code }], ["u_1 540-545 coding", "u_9 480-485 design t:t1"]],
  ])("%s", (_, sampled, stored, expected) => {
    expect(show(countedDaySlices(sampled, stored, edits)).sort()).toEqual([...expected].sort());
  });

  it("with the deleted pieces when asked, sorted by start", () => {
    expect(show(countedDaySlices([code, chat], [], edits, true))).toEqual(["u_9 480-485 design t:t1", "u_1 540-545 coding", "u_2 545-550 chat deleted"]);
  });

  it("the host's category for a piece without a category of its own", () => {
    const edit = correctPiece(undefined, code, 0, { taskId: "t1" });
    expect(show(countedDaySlices([{ ...code, category: "doc" }], [], { u_1: edit }))).toEqual(["u_1 540-545 doc t:t1"]);
  });
});
