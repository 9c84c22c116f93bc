/** What the gallery's download and desktop buttons do, and the message each outcome shows. */

import type { DesktopOutcome } from "./preparePicture";
import { desktopFailed, downloadName, MESSAGES } from "./wallpaperRules";

export interface GalleryDeps {
  hostPresent: boolean;
  now(): number;
  /** Offers a built-in picture as a file download under `name`; throws when it cannot start. */
  download(url: string, name: string): void;
  /** Opens an online photo where the user can save it (a new tab, or the default browser). */
  openOnline(url: string): Promise<void> | void;
  /** Makes the picture the computer's desktop wallpaper through the host. */
  setDesktop(url: string): Promise<DesktopOutcome>;
}

/** The picture as the preview shows it; `online` when it is the online photo. */
export interface GalleryPicture {
  url: string;
  online: boolean;
}

/** "下载这张": the message to show afterwards. */
export async function downloadPicture({ url, online }: GalleryPicture, deps: GalleryDeps): Promise<string> {
  try {
    if (online) {
      // Another origin's picture cannot be saved under our name: it opens for a right-click.
      await deps.openOnline(url);
      return MESSAGES.downloadedOnline;
    }
    deps.download(url, downloadName(deps.now()));
    return MESSAGES.downloadedBuiltin;
  } catch {
    return MESSAGES.downloadFailed;
  }
}

/** "换成电脑桌面壁纸": says what is going on, then how it ended. */
export async function makeDesktopWallpaper(picture: GalleryPicture, deps: GalleryDeps, say: (message: string) => void): Promise<void> {
  if (!deps.hostPresent) {
    const downloaded = await downloadPicture(picture, deps);
    say(downloaded === MESSAGES.downloadFailed ? downloaded : MESSAGES.downloadedForDesktop);
    return;
  }
  say(MESSAGES.settingDesktop);
  const outcome = await deps.setDesktop(picture.url);
  say(outcome.ok ? MESSAGES.desktopSet : desktopFailed(outcome.reason));
}
