/** Today's time axis from the host's usage slices, restarting at local midnight. */

import { useToday } from "../components/useClock";
import { parseDateKey } from "../state/dates";
import { TimeAxisCard } from "./TimeAxisCard";
import { useUsageSlices } from "./useUsageSlices";

export function TodayTimeAxis({ clearable = false }: { clearable?: boolean }) {
  const since = parseDateKey(useToday()).getTime();
  const usage = useUsageSlices(since);
  return <TimeAxisCard slices={usage.slices} onClear={clearable ? usage.clear : undefined} />;
}
