/** The logs view's time axis of the day shown: its slices as counted, with clearing for today. */

import type { AxisSlice } from "../activity";
import { TimeAxisCard } from "../TimeAxisCard";
import { useProbeNotice } from "../useIdleDetection";

export function DayTimeAxis({ day, slices, onClear }: { day: string; slices: readonly AxisSlice[]; onClear?: () => void }) {
  const probe = useProbeNotice();
  const title = `${day.slice(5)} 时间轴`;
  // The probe's words belong to today, whose samples it takes.
  return onClear
    ? <TimeAxisCard slices={slices} title={title} onClear={onClear} notice={probe.notice} onInstall={probe.install} />
    : <TimeAxisCard slices={slices} title={title} />;
}
