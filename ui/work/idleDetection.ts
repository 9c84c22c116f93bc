/**
 * Idle detection and what the host's foreground probe can see: the minutes handed to the host
 * (`usage_idle`), and the words the time axis shows where the desktop keeps the window in front
 * from programs (`usage_status`).
 */

import type { Settings } from "../state/document";

/** The choices of "离开多久算空闲", in minutes. */
export const IDLE_AFTER_CHOICES = [3, 5, 10] as const;

/** What `usage_idle` gets: 0 while detection is off, else the chosen minutes (1 to 60). */
export function idleMinutes(settings: Pick<Settings, "idleDetect" | "idleAfterMin">): number {
  if (!settings.idleDetect) return 0;
  const m = Math.round(Number(settings.idleAfterMin));
  return Number.isFinite(m) && m >= 1 ? Math.min(m, 60) : 5;
}

/** The answer of `usage_status`. */
export interface ProbeStatus {
  probe: string;
  sees_foreground: boolean;
  helper_installable: boolean;
}

export interface ProbeNotice {
  text: string;
  /** Offered with a button: the helper that lets the program see (the GNOME Shell extension). */
  offer: string | null;
}

export const PROBE_TEXTS = {
  blind: "这个桌面环境不允许读取前台程序，时间轴记不全：只有少数程序能被记下。",
  offer: "装上禾苗的 GNOME 小扩展就能记：它只在被问到时，把前台窗口的程序和标题告诉这台电脑上的禾苗。",
  install: "安装扩展",
  installing: "正在安装…",
} as const;

/** The time axis's words for a status, or null where the probe sees (or the answer is unknown). */
export function probeNotice(status: unknown): ProbeNotice | null {
  if (typeof status !== "object" || status === null) return null;
  const s = status as Partial<ProbeStatus>;
  if (s.sees_foreground !== false) return null;
  return { text: PROBE_TEXTS.blind, offer: s.helper_installable === true ? PROBE_TEXTS.offer : null };
}
