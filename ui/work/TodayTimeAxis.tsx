/** Today's time axis from the host's usage slices, restarting at local midnight. */

import { parseDateKey, dateKey } from "../state/dates";
import { TimeAxisCard } from "./TimeAxisCard";
import { useUsageSlices } from "./useUsageSlices";

export function TodayTimeAxis({ now, clearable = false }: { now: number; clearable?: boolean }) {
  const since = parseDateKey(dateKey(now)).getTime();
  const usage = useUsageSlices(since);
  return <TimeAxisCard slices={usage.slices} onClear={clearable ? usage.clear : undefined} />;
}
