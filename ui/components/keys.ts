/** How a keyboard shortcut is written for the user's platform: ⌘ on a Mac, Ctrl elsewhere. */

interface PlatformNavigator {
  platform?: string;
  userAgentData?: { platform?: string };
}

/** The platform's name as the browser tells it; "" when it does not. */
export function platformName(nav: PlatformNavigator | undefined = globalThis.navigator as PlatformNavigator | undefined): string {
  return nav?.userAgentData?.platform || nav?.platform || "";
}

export function isApplePlatform(platform: string): boolean {
  return /mac|iphone|ipad|ipod/i.test(platform);
}

/** "⌘K" on a Mac, "Ctrl K" on Linux and Windows. */
export function shortcutHint(key: string, platform: string = platformName()): string {
  return isApplePlatform(platform) ? `⌘${key}` : `Ctrl ${key}`;
}

/** "⌘ + 回车" on a Mac, "Ctrl + 回车" elsewhere. */
export function modifierEnterHint(platform: string = platformName()): string {
  return `${isApplePlatform(platform) ? "⌘" : "Ctrl"} + 回车`;
}
