/** The logs view's time axis: today's usage slices with clearing, or the stored slices of an earlier day. */

import { parseDateKey } from "../../state/dates";
import type { TimeSlice } from "../../state/document";
import { slicesOfDay } from "../activity";
import { TimeAxisCard } from "../TimeAxisCard";
import { useProbeNotice } from "../useIdleDetection";
import { useUsageSlices } from "../useUsageSlices";

function TodayAxis({ day, title }: { day: string; title: string }) {
  const usage = useUsageSlices(parseDateKey(day).getTime());
  const probe = useProbeNotice();
  return <TimeAxisCard slices={usage.slices} title={title} onClear={usage.clear} notice={probe.notice} onInstall={probe.install} />;
}

export function DayTimeAxis({ day, isToday, stored }: { day: string; isToday: boolean; stored: readonly TimeSlice[] }) {
  const title = `${day.slice(5)} 时间轴`;
  return isToday ? <TodayAxis day={day} title={title} /> : <TimeAxisCard slices={slicesOfDay(stored, day)} title={title} />;
}
