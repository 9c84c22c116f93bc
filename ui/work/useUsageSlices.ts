/** React side of the usage source: one source per view and `since`, stopped when the view goes. */

import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { TimeSlice } from "../state/document";
import { usePageVisible } from "../components/usePageVisible";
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
  clear: () => void;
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
    () => ({ slices, refresh: () => void live?.refresh(), clear: () => void live?.clear() }),
    [slices, live],
  );
}
