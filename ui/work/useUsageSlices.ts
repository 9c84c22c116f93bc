/** React side of the usage source: one source per view and `since`, stopped when the view goes. */

import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { TimeSlice } from "../state/document";
import { usePageVisible } from "../components/usePageVisible";
import { useToday } from "../components/useClock";
import { addDays, parseDateKey } from "../state/dates";
import { host } from "../state/host";
import { UsageSource, type UsageHost } from "./usageSource";

export function hostUsage(): UsageHost {
  const h = host();
  return {
    present: h.present,
    list: (since) => h.command<string>("usage_list", { since }, "usage"),
    clear: (since) => h.command("usage_clear", { since }, "usage"),
  };
}

export interface UsageSlices {
  slices: TimeSlice[];
  refresh: () => void;
  /** Clears from `since` on (the source's own `since` unless given). */
  clear: (since?: number) => void;
}

/** The days of samples the host keeps: today and the six before it. */
export const SAMPLED_DAYS = 7;

/** Local midnight of the first of the seven days the host holds samples of, for `today`. */
export const sampledSince = (today: string): number => addDays(parseDateKey(today), 1 - SAMPLED_DAYS).getTime();

/** The host's sampled slices of the last seven days: what the time figures of those days count. */
export function useSampledSlices(usage?: () => UsageHost): UsageSlices {
  return useUsageSlices(sampledSince(useToday()), usage);
}

const NONE: TimeSlice[] = [];

/**
 * Today's slices from `since` on; a new `since` starts over with an empty list. While the window
 * is hidden nothing is loaded (nor redrawn); once it is shown the list is loaded at once.
 */
export function useUsageSlices(since: number, usage: () => UsageHost = hostUsage): UsageSlices {
  const [source, setSource] = useState<UsageSource | null>(null);
  const visible = usePageVisible();
  useEffect(() => {
    const s = new UsageSource(since, usage());
    setSource(s);
    return () => s.stop();
  }, [since, usage]);
  const live = source && source.since === since ? source : null;
  useEffect(() => {
    if (!live) return;
    if (visible) live.start();
    else live.pause();
  }, [live, visible]);
  const subscribe = useCallback((listener: () => void) => (live ? live.subscribe(listener) : () => {}), [live]);
  const snapshot = () => live?.slices ?? NONE;
  const slices = useSyncExternalStore(subscribe, snapshot, snapshot);
  return useMemo(
    () => ({ slices, refresh: () => void live?.refresh(), clear: (from?: number) => void live?.clear(from) }),
    [slices, live],
  );
}
