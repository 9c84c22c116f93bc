// Runs the browser suite at moments that break tests which lean on the wall clock: just before
// midnight on a Friday, on a Sunday, at the turn of the year in another time zone, and on a
// public holiday; then the UI's unit tests near midnight in two time zones. The page clocks
// and the tests' data follow HM_TEST_NOW; the host keeps the real clock and drops usage
// samples older than a week, so every browser moment is one still to come.
//
//   node tools/e2e-clock.mjs BUILD_DIR [--unit-only | --list]
// Needs Debian's chromium (CHROMIUM to name another); prints a summary and fails when a run failed.

import { spawnSync } from "node:child_process";
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(fileURLToPath(new URL(".", import.meta.url)), "..");
const [buildArg, ...flags] = process.argv.slice(2);
if (!buildArg) {
  console.error("usage: node tools/e2e-clock.mjs BUILD_DIR [--unit-only | --list]");
  process.exit(2);
}
const build = resolve(buildArg);

// Weekdays off in the program's holiday table (元旦, 春节, 国庆); the first one still to come is used.
const HOLIDAYS = ["2027-01-01", "2027-02-08", "2027-10-04"];

const pad = (n) => String(n).padStart(2, "0");
const key = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** The first day from tomorrow on for which `pick` holds, as YYYY-MM-DD. */
function nextDay(pick) {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  for (let i = 1; i <= 800; i++) {
    d.setDate(d.getDate() + 1);
    if (pick(d)) return key(d);
  }
  throw new Error("no such day in the next two years");
}

const tomorrow = nextDay(() => true);
const holiday = HOLIDAYS.find((day) => day >= tomorrow);
const browserRuns = [
  { what: "a Friday just before midnight", now: `${nextDay((d) => d.getDay() === 5)}T23:58:00` },
  { what: "a Sunday", now: `${nextDay((d) => d.getDay() === 0)}T10:00:00` },
  { what: "the turn of the year in Shanghai", now: `${nextDay((d) => d.getMonth() === 11 && d.getDate() === 31)}T23:59:00`, tz: "Asia/Shanghai" },
  ...(holiday ? [{ what: "a public holiday", now: `${holiday}T09:30:00` }] : []),
];
const unitRuns = ["Asia/Shanghai", "UTC"].flatMap((tz) => [
  { what: `the UI's unit tests before midnight, ${tz}`, now: "2026-12-31T23:59:30", tz },
  { what: `the UI's unit tests at a month's end, ${tz}`, now: "2027-02-28T23:59:50", tz },
]);

if (flags.includes("--list")) {
  for (const r of [...browserRuns, ...unitRuns]) console.log(`${r.now}  ${r.tz ?? "(the machine's zone)"}  ${r.what}`);
  process.exit(0);
}

function run({ what, now, tz }, args) {
  const zone = tz ?? process.env.TZ ?? "the machine's zone";
  console.log(`\n=== ${what}: HM_TEST_NOW=${now} (${zone})`);
  const env = {
    ...process.env,
    HM_TEST_NOW: now,
    ...(tz ? { TZ: tz } : {}),
    HM_BIN: `${build}/hmdesktop`,
    HMSYNC_BIN: `${build}/hmsync`,
    CHROMIUM: process.env.CHROMIUM || "/usr/bin/chromium",
  };
  const result = spawnSync("npm", ["--prefix", `${root}/ui`, "run", ...args], { env, stdio: "inherit" });
  return { what, now, zone, ok: result.status === 0 };
}

const results = [];
if (!flags.includes("--unit-only")) {
  for (const r of browserRuns) results.push(run(r, ["e2e"]));
  if (!holiday) console.log("\n(no public holiday of the table lies ahead: that run is left out)");
}
// The sync property test among them: its computers' clocks lie up to two hours either side of now.
for (const r of unitRuns) results.push(run(r, ["test"]));

console.log("\n=== summary");
for (const r of results) console.log(`${r.ok ? "ok  " : "FAIL"}  ${r.what}  (HM_TEST_NOW=${r.now}, ${r.zone})`);
process.exit(results.every((r) => r.ok) ? 0 : 1);
