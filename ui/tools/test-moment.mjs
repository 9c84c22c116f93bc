// Runs every Vitest test at the moment HM_TEST_NOW names (a local date and time such as
// 2026-12-31T23:59:30), so the rules that read `new Date()` are tried at the turn of a day, a
// month or a year: the Date of each test starts there and runs on with the real time. A test
// that installs fake timers of its own sets its own time. Unset, nothing changes.
import { afterEach, beforeEach, vi } from "vitest";
import { parseMoment } from "./moment.mjs";

const moment = parseMoment(process.env.HM_TEST_NOW);
const shift = moment === null ? 0 : moment - Date.now();

if (moment !== null) {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() + shift, shouldAdvanceTime: true });
  });
  afterEach(() => {
    vi.useRealTimers();
  });
}
