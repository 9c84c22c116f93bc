/**
 * Sync by property: two or three computers — each the UI's real store, outbox and merge — edit
 * one account against a real hmsync, with random edits, offline periods, restarts, and random
 * order of requests and answers (each request waits until the scenario delivers it). Once all
 * are online and synced, their documents hold the same records, and each record is the last
 * edit made to it by the rule of docs/sync.md (or gone, when that edit was a deletion). Half
 * the runs go to a service whose clock is coarse, so that saves of one record meet within a tick.
 *
 * Needs HMSYNC_BIN (the built hmsync); HM_SYNC_RUNS runs (200), HM_SYNC_SEED to replay one.
 */

import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createDefaultState, newId, normalizeState, type AppState } from "../state/document";
import type { RecordType } from "../state/operations";
import { serializeState } from "../state/serialize";
import { Store } from "../state/store";
import { EMPTY_BOOK, marksOf, syncOf } from "../state/syncBook";
import { CloudAccount } from "./actions";
import { createRequestClient, type CloudReply, type RequestFn } from "./client";
import { canonicalText, compareVersions, contentOf, PULL_KEYS } from "./merge";
import { fromCloud, type CloudRecord } from "./mapping";
import { Outbox } from "./outbox";
import { listRecords } from "./pushAll";
import { AccountSession } from "./session";
import { memoryStorage } from "./testing";

const BIN = process.env.HMSYNC_BIN;
const RUNS = Number(process.env.HM_SYNC_RUNS ?? 200);
const SEED = process.env.HM_SYNC_SEED ? Number(process.env.HM_SYNC_SEED) : undefined;
const DAY = "2026-03-05";
const T0 = new Date(2026, 2, 5, 9).getTime();

// --- the service ---------------------------------------------------------------------------------

/** The service's clock in steps of this many ms: saves of one record often meet within a step. */
const COARSE_CLOCK_MS = 20;

async function startService(bin: string, clockStepMs = 1): Promise<{ url: string; stop: () => void }> {
  const folder = mkdtempSync(join(tmpdir(), "hm-sync-property-"));
  const proc: ChildProcess = spawn(
    bin,
    // One new account per run, all from this address.
    ["serve", "--port", "0", "--store", `sqlite:${join(folder, "sync.db")}`, "--registrations-per-hour", "1000000", "--clock-step-ms", String(clockStepMs)],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const url = await new Promise<string>((resolve, reject) => {
    let out = "";
    proc.stdout!.on("data", (d) => {
      out += String(d);
      const m = out.match(/^HMSYNC_URL=(\S+)$/m);
      if (m) resolve(m[1]);
    });
    proc.once("exit", (code) => reject(new Error(`hmsync exited with ${code}`)));
  });
  return {
    url,
    stop: () => {
      proc.kill("SIGTERM");
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

let phones = 0;
async function newAccount(send: RequestFn): Promise<{ token: string; user: Record<string, unknown> }> {
  const phone = `139${String(process.pid % 1000).padStart(3, "0")}${String(phones++).padStart(5, "0")}`;
  const reply = await send("register", { phone, password: "secret1", nickname: "", platform: "windows" });
  const data = reply.data as { token: string; user: Record<string, unknown> };
  if (reply.code !== 1) throw new Error(`register: ${reply.msg}`);
  return data;
}

// --- what happened, for the report of a failure ------------------------------------------------

/** A record's key in a request: `type:id` of a save's data, or of a deletion. */
function requestKey(payload: Record<string, unknown>): string {
  const data = payload.data as Record<string, unknown> | undefined;
  return `${String(payload.type)}:${String(data?.id ?? payload.id)}`;
}

/**
 * The story of every record: each computer's content and mark whenever they change, the edits,
 * the requests that carried it and what the service answered. A failure tells the story of the
 * records the computers disagree on, with each content written out once under a short name.
 */
class Journal {
  private readonly lines = new Map<string, string[]>();
  private readonly names = new Map<string, Map<string, string>>();
  private readonly seen: Map<string, string>[] = [];
  /** Per computer, the service time of each record as its last pull showed it. */
  private readonly pulled: Map<string, string>[] = [];
  step = "start";

  /** A short name for one content of a record ("v1", "v2" …; "—" for none). */
  name(key: string, text: string | null | undefined): string {
    if (text === null || text === undefined) return "—";
    let names = this.names.get(key);
    if (!names) this.names.set(key, (names = new Map()));
    let name = names.get(text);
    if (!name) names.set(text, (name = `v${names.size + 1}`));
    return name;
  }

  note(key: string, line: string): void {
    let lines = this.lines.get(key);
    if (!lines) this.lines.set(key, (lines = []));
    lines.push(`${this.step}: ${line}`);
  }

  /** Notes every record of computer `who` whose content or mark changed since it last looked. */
  look(who: number, state: AppState): void {
    const last = (this.seen[who] ??= new Map());
    const live = contents(state);
    const marks = marksOf(syncOf(state));
    for (const key of new Set([...live.keys(), ...Object.keys(marks), ...last.keys()])) {
      const now = `${this.name(key, live.get(key))} ${JSON.stringify(marks[key] ?? {})}`;
      if (last.get(key) === now) continue;
      last.set(key, now);
      this.note(key, `c${who} holds ${now}`);
    }
  }

  request(who: number, action: string, payload: Record<string, unknown>, reply: CloudReply, lost: boolean): void {
    const answer = `${reply.code === 1 ? "" : `code ${reply.code} `}${lost ? "(answer lost)" : ""}`;
    const data = (reply.data ?? {}) as Record<string, unknown>;
    if (action === "save" || action === "del") {
      const key = requestKey(payload);
      const type = String(payload.type) as RecordType;
      const sent = action === "save" ? this.name(key, canonicalText(contentOf(type, fromCloud(type, payload.data as CloudRecord)))) : "deletion";
      this.note(key, `c${who} ${action} ${sent} edit_time ${String(payload.edit_time ?? (payload.data as Record<string, unknown>)?.edit_time)} → update_time ${String(data.update_time)} ${answer}`);
      return;
    }
    if (action !== "pull" || reply.code !== 1) return;
    const last = (this.pulled[who] ??= new Map());
    for (const [list, type] of Object.entries(PULL_KEYS)) {
      for (const r of ((data.data as Record<string, CloudRecord[]>)?.[list] ?? [])) {
        const key = `${type}:${String(r.id)}`;
        const at = `update_time ${String(r.update_time)} edit_time ${String(r.edit_time)}`;
        if (last.get(key) === at) continue;
        last.set(key, at);
        const held = r.deleted === true ? "deletion" : this.name(key, canonicalText(contentOf(type, fromCloud(type, r))));
        this.note(key, `c${who} pull (since ${String(payload.since)}) shows ${held} ${at} ${answer}`);
      }
    }
  }

  /** The story of these records, and the contents by their names. */
  story(keys: Iterable<string>): string {
    const out: string[] = [];
    for (const key of keys) {
      out.push(`${key}:`, ...(this.lines.get(key) ?? []).map((l) => `  ${l}`));
      for (const [text, name] of this.names.get(key) ?? []) out.push(`  ${name} = ${text}`);
    }
    return out.join("\n");
  }
}

// --- one computer --------------------------------------------------------------------------------

interface Held {
  action: string;
  payload: Record<string, unknown>;
  answer: (reply: CloudReply) => void;
}

const OFFLINE: CloudReply = { code: -1, msg: "网络连接失败：offline", data: null };
const neverTimers = { set: () => ({}), clear: () => {} };

class Computer {
  saved: string;
  store!: Store;
  outbox!: Outbox;
  online = true;
  pulling = false;
  held: Held[] = [];
  private readonly session: AccountSession;

  constructor(
    private readonly send: RequestFn,
    token: string,
    user: Record<string, unknown>,
    private readonly skew: number,
    private readonly who: number,
    private readonly journal: Journal,
  ) {
    this.session = new AccountSession(() => memoryStorage({ "hmc.token": token, "hmc.user": JSON.stringify(user) }), undefined);
    const first: AppState = { ...createDefaultState(T0), sync: { ...EMPTY_BOOK, account: String(user.id) } };
    this.saved = serializeState(first);
    this.boot();
  }

  /** Starts (again) from the last written document: what was in flight is lost with the old window. */
  boot(): void {
    this.held = [];
    this.pulling = false;
    const held = this.held;
    const request: RequestFn = (action, payload) =>
      this.online && this.held === held ? new Promise((answer) => held.push({ action, payload, answer })) : Promise.resolve(OFFLINE);
    const clock = () => Date.now() + this.skew;
    this.store = new Store({ initial: normalizeState(JSON.parse(this.saved)), clock, write: (s) => (this.saved = serializeState(s)) });
    this.outbox = new Outbox({ store: this.store, account: new CloudAccount(request, this.session, { warn: () => {} }), clock, timers: neverTimers, storage: () => null });
    this.store.setSyncHook(this.outbox);
  }

  /**
   * Sends one of the waiting requests (the oldest, or the `nth`: two requests on their way may
   * arrive in either order); `lose` ends the window before the answer arrives.
   */
  async deliver(lose: boolean, nth = 0): Promise<void> {
    const [next] = this.held.splice(nth % Math.max(1, this.held.length), 1);
    if (!next) return;
    if (!this.online) return next.answer(OFFLINE);
    const reply = await this.send(next.action, next.payload);
    this.journal.request(this.who, next.action, next.payload, reply, lose);
    if (lose) this.boot();
    else next.answer(reply);
    await settle();
    this.journal.look(this.who, this.store.state);
  }

  /** Runs `work` to its end, delivering each request it makes. */
  async drive<T>(work: Promise<T>): Promise<T> {
    let done = false;
    const result = work.finally(() => (done = true));
    while (!done) {
      if (this.held.length) await this.deliver(false);
      else await settle();
    }
    return result;
  }
}

const settle = () => new Promise<void>((r) => setImmediate(r));

// --- edits -----------------------------------------------------------------------------------------

type Edit = (store: Store, pick: number, text: string) => void;

/** What every scenario starts from: records made on the first computer and pulled by the others. */
function shareFirstRecords(store: Store): void {
  for (const title of ["甲", "乙"]) {
    const id = store.ops.addTask({ title, planDate: DAY });
    store.ops.addSubtask(id, "一步");
  }
  store.ops.addSticky("便利签");
  store.ops.addSticky("第二张");
  store.ops.addNote("记一笔");
  store.ops.addProject("官网", "#6ba348");
  store.ops.addGroup("开发", "#58ad7d");
}
const nth = <T>(list: T[], pick: number): T | undefined => (list.length ? list[pick % list.length] : undefined);
const task = (s: Store, pick: number) => nth(s.state.tasks, pick);

const EDITS: Edit[] = [
  (s, _p, t) => void s.ops.addTask({ title: `任务${t}`, planDate: DAY }),
  (s, p, t) => { const x = task(s, p); if (x) s.ops.updateTask(x.id, { title: t }); },
  (s, p, t) => { const x = task(s, p); if (x) s.ops.setStatus(x.id, (["todo", "doing", "done", "postponed"] as const)[t.length % 4]); },
  (s, p, t) => { const x = task(s, p); if (x) s.ops.addSubtask(x.id, t); },
  (s, p) => { const x = task(s, p); if (x?.subtasks[0]) s.ops.toggleSubtask(x.id, x.subtasks[0].id); },
  (s, p) => { const x = task(s, p); if (x) s.ops.removeTask(x.id); },
  (s, p) => { const x = task(s, p); s.ops.setTop3(DAY, x ? [x.id] : []); },
  (s, p) => { const x = task(s, p); if (x) s.ops.startTimer(x.id); },
  (s) => s.ops.stopTimer(),
  (s, _p, t) => void s.ops.addSticky(t),
  (s, p, t) => { const x = nth(s.state.stickies, p); if (x) s.ops.updateSticky(x.id, { content: t, pinned: t.length % 2 === 0 }); },
  (s, p) => { const x = nth(s.state.stickies, p); if (x) s.ops.removeSticky(x.id); },
  (s, _p, t) => s.ops.addNote(t),
  (s, p) => { const x = nth(s.state.notes, p); if (x) s.ops.removeNote(x.id); },
  (s, p, t) => s.ops.saveLog(`2026-03-0${5 + (p % 2)}`, { moodNote: t }),
  (s, p, t) => s.ops.saveWeeklyLog(["2026-03-02", "2026-03-09"][p % 2], t),
  (s, _p, t) => s.ops.addProject(t, "#6ba348"),
  (s, p, t) => { const x = nth(s.state.projects, p); if (x) s.ops.updateProject(x.id, { name: t }); },
  (s, p) => { const x = nth(s.state.projects, p); if (x) s.ops.removeProject(x.id); },
  (s, p) => { const x = nth(s.state.projects, p); const y = task(s, p + 1); if (x && y) s.ops.updateTask(y.id, { projectId: x.id }); },
  (s, _p, t) => s.ops.addGroup(t, "#58ad7d"),
  (s, p) => { const x = nth(s.state.groups, p); if (x) s.ops.removeGroup(x.id); },
  (s, p) => { const g = nth(s.state.groups, p); const x = task(s, p); if (g && x) s.ops.updateTask(x.id, { groupId: g.id }); },
  (s) => s.ops.addSession({ id: newId("f"), taskId: null, durationMin: 25, startedAt: T0, endedAt: T0 + 1, interruptions: 0 }),
  // Repeating tasks: every computer makes a series' occurrence of the day itself, as one record.
  (s, _p, t) => void s.ops.addSeries({ title: `每天${t}`, planDate: "" }, { kind: "interval", weekdays: [], monthDay: 1, every: 1, start: DAY, skipHolidays: false }),
  (s) => s.ops.repeatTasks(),
  (s, p, t) => { const x = nth(s.state.tasks.filter((y) => y.repeat), p); if (x) s.ops.updateSeries(x.id, { title: t }); },
];

/** Every record of the document by its mark key, as its canonical cloud content. */
function contents(state: AppState): Map<string, string> {
  const out = new Map<string, string>();
  for (const { type, record } of listRecords(state)) {
    const cloud = contentOf(type, record);
    out.set(`${type}:${String(cloud.id)}`, canonicalText(cloud));
  }
  return out;
}

interface Made {
  edited: number;
  gone: boolean;
  text: string | null;
}

/** The versions an edit made: every mark whose edit time it moved. */
function versionsMade(before: AppState, after: AppState): [string, Made][] {
  const was = marksOf(syncOf(before));
  const now = marksOf(syncOf(after));
  const live = contents(after);
  const made: [string, Made][] = [];
  for (const key in now) {
    if (now[key].edited === was[key]?.edited) continue;
    made.push([key, { edited: now[key].edited ?? 0, gone: !!now[key].gone, text: now[key].gone ? null : (live.get(key) ?? null) }]);
  }
  return made;
}

// --- scenarios -------------------------------------------------------------------------------------

type Step =
  | { kind: "edit"; who: number; edit: number; pick: number; text: string }
  | { kind: "flush" | "push" | "pull" | "offline" | "online" | "restart"; who: number }
  | { kind: "deliver"; who: number; nth: number; lose: boolean };

/** Changes of records that exist come three times as often as new records. */
const CHANGES_OF_RECORDS_HELD = new Set([1, 2, 3, 4, 5, 6, 10, 11, 13, 14, 15, 17, 18, 19, 21, 22, 25, 26]);
const editArb = fc.oneof(
  { weight: 3, arbitrary: fc.constantFrom(...[...CHANGES_OF_RECORDS_HELD]) },
  { weight: 1, arbitrary: fc.nat({ max: EDITS.length - 1 }) },
);

const stepArb = (computers: number): fc.Arbitrary<Step> => {
  const who = fc.nat({ max: computers - 1 });
  return fc.oneof(
    { weight: 5, arbitrary: fc.record({ kind: fc.constant("edit" as const), who, edit: editArb, pick: fc.nat({ max: 7 }), text: fc.string({ unit: fc.constantFrom("a", "b", "禾"), minLength: 1, maxLength: 3 }) }) },
    { weight: 8, arbitrary: fc.record({ kind: fc.constant("deliver" as const), who, nth: fc.nat({ max: 1 }), lose: fc.nat({ max: 7 }).map((n) => n === 0) }) },
    { weight: 5, arbitrary: fc.record({ kind: fc.constantFrom("flush" as const, "push" as const, "pull" as const), who }) },
    { weight: 1, arbitrary: fc.record({ kind: fc.constantFrom("offline" as const, "online" as const, "restart" as const), who }) },
  );
};

const scenarioArb: fc.Arbitrary<Scenario> = fc.integer({ min: 2, max: 3 }).chain((computers) =>
  fc.record({
    computers: fc.constant(computers),
    coarse: fc.boolean(),
    // How wrong each computer's clock is: up to two hours either way.
    skews: fc.array(fc.integer({ min: -7_200_000, max: 7_200_000 }), { minLength: computers, maxLength: computers }),
    steps: fc.array(stepArb(computers), { minLength: 10, maxLength: 80, size: "max" }),
  }),
);

interface Scenario {
  computers: number;
  /** Against the service whose clock is coarse. */
  coarse?: boolean;
  skews: number[];
  steps: Step[];
}

async function runScenario(sendAs: (token: string) => RequestFn, scenario: Scenario): Promise<void> {
  const { token, user } = await newAccount(sendAs(""));
  const send = sendAs(token);
  const journal = new Journal();
  const computers = scenario.skews.map((skew, who) => new Computer(send, token, user, skew, who, journal));
  const history = new Map<string, Made[]>();
  const running: Promise<unknown>[] = [];
  const edit = (c: Computer, change: () => void) => {
    const before = c.store.state;
    change();
    for (const [key, made] of versionsMade(before, c.store.state)) {
      history.set(key, [...(history.get(key) ?? []), made]);
      journal.note(key, `c${computers.indexOf(c)} edit makes ${made.gone ? "a deletion" : journal.name(key, made.text)}, edited ${made.edited}`);
    }
  };
  const look = () => computers.forEach((c, who) => journal.look(who, c.store.state));

  edit(computers[0], () => shareFirstRecords(computers[0].store));
  await computers[0].drive(computers[0].outbox.flush());
  for (const c of computers.slice(1)) await c.drive(c.outbox.pull(0));
  look();

  for (const [n, step] of scenario.steps.entries()) {
    const c = computers[step.who];
    journal.step = `step ${n} (${step.kind}${step.kind === "edit" ? ` ${step.edit}` : ""} c${step.who})`;
    switch (step.kind) {
      case "edit":
        edit(c, () => EDITS[step.edit](c.store, step.pick, step.text));
        break;
      case "flush": running.push(c.outbox.flush()); break;
      case "push": running.push(c.outbox.sendWaiting()); break;
      case "pull":
        // One pull of the user's at a time, as the button allows.
        if (!c.pulling) {
          c.pulling = true;
          const pulling = c;
          running.push(c.outbox.pull(0).finally(() => (pulling.pulling = false)));
        }
        break;
      case "deliver": {
        // One of the computers with a request on its way: the order of arrival is the scenario's.
        const ready = computers.filter((x) => x.held.length > 0);
        if (ready.length) await ready[step.who % ready.length].deliver(step.lose, step.nth);
        break;
      }
      case "offline": c.online = false; break;
      case "online": c.online = true; break;
      case "restart": c.boot(); break;
    }
    await settle();
    look();
  }

  // All online: what is still on its way is answered, then every computer syncs until nothing moves.
  journal.step = "all online";
  for (const c of computers) {
    c.online = true;
    while (c.held.length) await c.deliver(false);
  }
  let rounds = 0;
  for (;;) {
    journal.step = `round ${rounds + 1}`;
    for (const c of computers) {
      await c.drive(c.outbox.flush());
      await c.drive(c.outbox.pull(0));
    }
    const settled = computers.every((c) => c.outbox.waiting === 0);
    const first = contents(computers[0].store.state);
    if (settled && computers.every((c) => sameMap(contents(c.store.state), first))) break;
    if (++rounds > 6) {
      const differ = disagreements(computers.map((c) => contents(c.store.state)));
      throw new Error(
        `no agreement after ${rounds} rounds: ${computers.map((c) => c.outbox.waiting).join(", ")} waiting; ` +
          `${differ.length} records differ:\n${await report(send, computers, journal, differ)}`,
      );
    }
  }

  const final = contents(computers[0].store.state);
  for (const [key, versions] of history) {
    const last = versions.reduce((a, b) => (compareVersions({ ...b, text: () => b.text ?? "" }, { ...a, text: () => a.text ?? "" }) > 0 ? b : a));
    if ((final.get(key) ?? null) === (last.gone ? null : last.text)) continue;
    const type = key.slice(0, key.indexOf(":")) as RecordType;
    expect(final.get(key) ?? null, `${key}: the last edit by the rule (${type})\n${await report(send, computers, journal, [key])}`).toBe(last.gone ? null : last.text);
  }
}

/** The keys of the records that some computer holds otherwise than another (or not at all). */
function disagreements(held: Map<string, string>[]): string[] {
  const keys = new Set(held.flatMap((m) => [...m.keys()]));
  return [...keys].filter((key) => held.some((m) => m.get(key) !== held[0].get(key))).sort();
}

/** What each computer and the service hold of these records, and their stories. */
async function report(send: RequestFn, computers: Computer[], journal: Journal, keys: string[]): Promise<string> {
  const pulled = (await send("pull", { since: 0 })).data as { data?: Record<string, CloudRecord[]> } | null;
  const out: string[] = [];
  for (const key of keys) {
    out.push(`${key}:`);
    computers.forEach((c, who) => {
      const mark = marksOf(syncOf(c.store.state))[key];
      out.push(`  c${who} holds ${journal.name(key, contents(c.store.state).get(key))} ${JSON.stringify(mark ?? {})}`);
    });
    for (const [list, type] of Object.entries(PULL_KEYS)) {
      for (const r of pulled?.data?.[list] ?? []) {
        if (`${type}:${String(r.id)}` !== key) continue;
        const held = r.deleted === true ? "a deletion" : journal.name(key, canonicalText(contentOf(type, fromCloud(type, r))));
        out.push(`  the service holds ${held}, update_time ${String(r.update_time)} edit_time ${String(r.edit_time)}`);
      }
    }
  }
  return `${out.join("\n")}\n--- what happened to them ---\n${journal.story(keys)}`;
}

const sameMap = (a: Map<string, string>, b: Map<string, string>) => a.size === b.size && [...a].every(([k, v]) => b.get(k) === v);

describe.skipIf(!BIN)("sync against a real hmsync, by property", () => {
  // A service with a clock of milliseconds, and one whose clock is coarse.
  let services: { url: string; stop: () => void }[] = [];
  const sendAs =
    (coarse = false) =>
    (token: string): RequestFn =>
      createRequestClient({ serviceBase: () => services[coarse ? 1 : 0].url, token: () => token, relay: null });
  beforeAll(async () => {
    services = await Promise.all([startService(BIN!), startService(BIN!, COARSE_CLOCK_MS)]);
  });
  afterAll(() => services.forEach((s) => s.stop()));

  // One scenario takes well under a second, but Vitest's 5 s default is too short for it on a
  // machine busy with other builds.
  it("overrules an older edit that reaches the service after a newer one", async () => {
    // A's change waits behind its pull while B changes the same sticky and sends it: A's older
    // version arrives last, and B must send its own again.
    const steps: Step[] = [
      { kind: "edit", who: 0, edit: 10, pick: 0, text: "a" },
      { kind: "flush", who: 0 },
      { kind: "deliver", who: 0, nth: 0, lose: false },
      { kind: "edit", who: 1, edit: 10, pick: 0, text: "b" },
      { kind: "flush", who: 1 },
      { kind: "deliver", who: 1, nth: 0, lose: false },
      { kind: "deliver", who: 1, nth: 0, lose: false },
      { kind: "deliver", who: 0, nth: 0, lose: false },
    ];
    await runScenario(sendAs(), { computers: 2, skews: [0, 0], steps });
  }, 60_000);

  it(`converges on the last edit of every record (${RUNS} runs)`, async () => {
    await fc.assert(
      fc.asyncProperty(scenarioArb, (scenario) => runScenario(sendAs(scenario.coarse), scenario)),
      { numRuns: RUNS, seed: SEED, endOnFailure: true },
    );
  }, 30 * 60_000);
});
