import { beforeEach, describe, expect, it, vi } from "vitest";
import { normalizeState, type AppState } from "./document";
import type { SaveOutcome } from "./host";
import { DB_KEY, MIRROR_KEY, Persistence, RETRY_DELAYS_MS, SAVE_DELAY_MS, type SaveProblem } from "./persistence";
import { mirrorIsNewer, readRevision, readSavedMark, SAVED_MARK_KEY } from "./revision";
import { serializeState } from "./serialize";

const NOW = new Date(2026, 2, 5, 16, 0).getTime();

class MemoryStorage {
  map = new Map<string, string>();
  getItem(k: string) { return this.map.has(k) ? this.map.get(k)! : null; }
  setItem(k: string, v: string) { this.map.set(k, v); }
}

/** A host whose database is `db`; while `refusing` holds a text, every save fails with it. */
function fakeHost(db: Record<string, string> = {}) {
  const host = {
    db,
    refusing: null as string | null,
    present: true,
    sent: [] as string[],
    stateLoad: vi.fn(async (key: string) => db[key] ?? null),
    stateSave: vi.fn(async (key: string, value: string): Promise<SaveOutcome> => {
      host.sent.push(value);
      if (host.refusing !== null) return { ok: false, error: host.refusing };
      db[key] = value;
      return { ok: true };
    }),
  };
  return host;
}

let storage: MemoryStorage;
beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  storage = new MemoryStorage();
});

const make = (host: ReturnType<typeof fakeHost>) => new Persistence({ host, storage, clock: () => Date.now(), log: { warn: () => {} } });
const withNote = (s: AppState, content: string): AppState => ({ ...s, notes: [{ id: `n_${content}`, content, taskId: null, createdAt: NOW }, ...s.notes] });
const notesOf = (s: AppState) => s.notes.map((n) => n.content);

/** Starts a window on what is stored now, as a reload does. */
async function reload(host: ReturnType<typeof fakeHost>) {
  const p = make(host);
  await p.initDb();
  return { p, state: p.loadState() };
}

describe("revisions", () => {
  const text = (revision: unknown) => serializeState({ ...normalizeState({}, NOW), revision } as AppState);
  const rev = (series: string, count: number) => ({ series, count });

  it("are read off the end of a stored text, and only there", () => {
    expect(readRevision(text(rev("doc_a", 7)))).toEqual(rev("doc_a", 7));
    expect(readRevision(text(null))).toBeNull();
    expect(readRevision(JSON.stringify({ revision: rev("doc_a", 7), tasks: [] }))).toBeNull();
    expect(readRevision("{broken")).toBeNull();
  });

  it.each([
    ["a later unconfirmed write of the same document", rev("doc_a", 5), rev("doc_a", 7), rev("doc_a", 5), true],
    ["nothing noted as saved yet", rev("doc_a", 5), rev("doc_a", 7), null, true],
    ["a later write the database had confirmed (a snapshot put back)", rev("doc_a", 5), rev("doc_a", 7), rev("doc_a", 7), false],
    ["an earlier write", rev("doc_a", 7), rev("doc_a", 5), null, false],
    ["another document (another copy of the program)", rev("doc_a", 5), rev("doc_b", 90), null, false],
    ["a database text from an earlier version", null, rev("doc_a", 7), null, false],
    ["a mirror from an earlier version", rev("doc_a", 5), null, null, false],
  ])("whether the mirror wins over the database: %s", (_name, db, mirror, saved, wins) => {
    expect(mirrorIsNewer(text(db), text(mirror), saved)).toBe(wins);
  });

  it("are kept by normalisation when well formed", () => {
    expect(normalizeState({ revision: rev("doc_a", 3) }, NOW).revision).toEqual(rev("doc_a", 3));
    for (const bad of [undefined, "3", { series: "", count: 1 }, { series: "a", count: -1 }, { series: "a", count: 1.5 }]) {
      expect(normalizeState({ revision: bad }, NOW).revision).toBeNull();
    }
  });
});

describe("a window whose saves stopped reaching the database", () => {
  it("loads the mirror's newer changes after a reload instead of the older database copy", async () => {
    const host = fakeHost();
    const first = await reload(host);
    const p = first.p;
    p.writeState(withNote(first.state, "早上"));
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    // The host starts again with a new token: this page's saves are refused from now on.
    host.refusing = "HTTP 403 forbidden";
    p.writeState(withNote(withNote(first.state, "早上"), "下午"));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(p.saveProblem).toEqual({ error: "HTTP 403 forbidden" });
    expect(notesOf(normalizeState(JSON.parse(host.db[DB_KEY]), NOW))).toEqual(["早上"]);

    host.refusing = null;
    const again = await reload(host);
    expect(notesOf(again.state)).toEqual(["下午", "早上"]);
    // It goes on counting from the mirror's revision.
    again.p.writeState(again.state);
    expect(readRevision(storage.getItem(MIRROR_KEY)!)).toEqual({ series: readRevision(host.db[DB_KEY])!.series, count: 4 });
  });

  it("honours a database copy put back on purpose when the mirror's writes had all been saved", async () => {
    const host = fakeHost();
    const first = await reload(host);
    first.p.writeState(withNote(first.state, "快照里的"));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    const snapshot = host.db[DB_KEY];
    first.p.writeState(withNote(first.state, "后来写的"));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(readSavedMark(storage)?.count).toBe(3);
    host.db[DB_KEY] = snapshot;
    expect(notesOf((await reload(host)).state)).toEqual(["快照里的"]);
  });

  it("shows the failure, retries by itself after growing delays, and clears once a save lands", async () => {
    const host = fakeHost();
    const { p, state } = await reload(host);
    const seen: (SaveProblem | null)[] = [];
    p.onSaveProblem((problem) => seen.push(problem));
    host.refusing = "写入失败：disk full";
    p.writeState(withNote(state, "一"));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(seen).toEqual([{ error: "写入失败：disk full" }]);
    expect(host.sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(RETRY_DELAYS_MS[0]);
    expect(host.sent).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(RETRY_DELAYS_MS[1] - 1);
    expect(host.sent).toHaveLength(2);
    host.refusing = null;
    await vi.advanceTimersByTimeAsync(1);
    expect(host.sent).toHaveLength(3);
    expect(seen).toEqual([{ error: "写入失败：disk full" }, null]);
    expect(notesOf(normalizeState(JSON.parse(host.db[DB_KEY]), NOW))).toEqual(["一"]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(host.sent).toHaveLength(3);
  });

  it("a retry asked for sends the newest unsaved text at once", async () => {
    const host = fakeHost();
    const { p, state } = await reload(host);
    host.refusing = "HTTP 403 forbidden";
    p.writeState(withNote(state, "一"));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    host.refusing = null;
    await p.retrySave();
    expect(p.saveProblem).toBeNull();
    expect(host.db[DB_KEY]).toBe(storage.getItem(MIRROR_KEY));
    // The timer armed by the failure finds nothing left to do.
    await vi.advanceTimersByTimeAsync(RETRY_DELAYS_MS[0]);
    expect(host.sent).toHaveLength(2);
  });

  it("a failure answered after a later save landed changes nothing", async () => {
    const answers: ((outcome: SaveOutcome) => void)[] = [];
    const host = { present: true, stateLoad: async () => null, stateSave: (_k: string, _v: string) => new Promise<SaveOutcome>((r) => answers.push(r)) };
    const p = new Persistence({ host, storage, log: { warn: () => {} } });
    p.writeState(normalizeState({}, NOW));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    p.writeState(normalizeState({ notes: [] }, NOW));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    answers[1]({ ok: true });
    answers[0]({ ok: false, error: "late" });
    await vi.advanceTimersByTimeAsync(0);
    expect(p.saveProblem).toBeNull();
    expect(readSavedMark(storage)?.count).toBe(2);
    expect(storage.getItem(SAVED_MARK_KEY)).not.toBeNull();
  });
});
