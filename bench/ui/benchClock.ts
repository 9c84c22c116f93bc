/**
 * The benchmarks' clock: the views take today from the clock (`Date.now()`, `new Date()`), so
 * the page's time is set to the day the generated documents are built around, whatever the
 * machine's date. Time then runs on as usual. Import this module first.
 */

/** The moment the documents end: a Thursday morning. */
export const BENCH_NOW = new Date(2026, 2, 5, 10, 30).getTime();

const RealDate = Date;
const offset = BENCH_NOW - RealDate.now();

class BenchDate extends RealDate {
  constructor(...args: unknown[]) {
    if (args.length === 0) super(RealDate.now() + offset);
    else super(...(args as [string | number | Date]));
  }

  static override now(): number {
    return RealDate.now() + offset;
  }
}

globalThis.Date = BenchDate as DateConstructor;
