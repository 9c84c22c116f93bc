/** Hooks between the time axis and the host: the idle-detection setting and the probe's status. */

import { useCallback, useEffect, useState } from "react";
import type { Settings } from "../state/document";
import { host } from "../state/host";
import { idleMinutes, probeNotice, type ProbeNotice } from "./idleDetection";

/** Hands the idle-detection setting to the host at start and whenever it changes. */
export function useIdleDetection(settings: Pick<Settings, "idleDetect" | "idleAfterMin">): void {
  const minutes = idleMinutes(settings);
  useEffect(() => {
    const h = host();
    if (h.present) void h.command("usage_idle", { minutes }, "usage");
  }, [minutes]);
}

export const PROBE_STATUS_REFRESH_MS = 60_000;

/** What the time axis says about the foreground probe; asked at once and every minute. */
export function useProbeNotice(): { notice: ProbeNotice | null; install: () => Promise<string> } {
  const [notice, setNotice] = useState<ProbeNotice | null>(null);
  useEffect(() => {
    const h = host();
    if (!h.present) return;
    let alive = true;
    const ask = () => void h.command("usage_status", {}, "usage").then((s) => alive && setNotice(probeNotice(s)));
    ask();
    const id = setInterval(ask, PROBE_STATUS_REFRESH_MS);
    return () => {
      alive = false;
      clearInterval(id);
    };
  }, []);
  const install = useCallback(
    () => host().installProbeHelper().catch((e: unknown) => (e instanceof Error ? e.message : String(e))),
    [],
  );
  return { notice, install };
}
