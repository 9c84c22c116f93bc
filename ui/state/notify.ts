/**
 * A notification on the desktop, for anything worth hearing while the program is out of sight
 * (a due task, the end of a focus run). The host shows it in the desktop's notification area;
 * where it cannot (serve mode, a plain browser) the browser's own notifications are used, once
 * the user has allowed them.
 */

import { host, type Host } from "./host";

type BrowserNotifications = {
  permission: string;
  requestPermission?: () => Promise<string>;
  new (title: string, options?: { body?: string; tag?: string }): unknown;
};

const browserNotifications = (): BrowserNotifications | null =>
  (globalThis as { Notification?: BrowserNotifications }).Notification ?? null;

/** Shows the notification; true when the host or the browser showed it. */
export async function notifyDesktop(title: string, body: string, h: Host = host(), browser = browserNotifications()): Promise<boolean> {
  if (await h.notify(title, body).catch(() => false)) return true;
  if (h.mode === "desktop" || browser?.permission !== "granted") return false;
  try {
    new browser(title, { body, tag: "hmdesktop" });
    return true;
  } catch {
    return false;
  }
}

/**
 * Asks the browser, once, whether the page may show notifications (only where the host shows
 * none itself, and only from a user's action, as browsers require).
 */
export function askForBrowserNotifications(h: Host = host(), browser = browserNotifications()): void {
  if (h.mode === "desktop" || !browser || browser.permission !== "default" || !browser.requestPermission) return;
  browser.requestPermission().catch(() => {});
}
