/** The gallery's rules: what a `wallpaper` setting shows, the preview, the picture's new size. */

import { BUILTIN_WALLPAPERS, type BuiltinWallpaper } from "./pictures";

/** A base64 JPEG shorter than this came from a picture that did not decode. */
export const MIN_JPEG_BASE64_LENGTH = 20_000;
export const MAX_DESKTOP_WIDTH = 2560;

export const MESSAGES = {
  fetched: "取到一张随机摄影壁纸，可以设为软件背景",
  offline: "没连上网，先看本地这几张吧",
  appliedInApp: "已铺到软件背景，去工作台看看",
  restored: "已恢复默认晨光背景",
  downloadedOnline: "联网壁纸已开新标签，右键另存为即可",
  downloadedBuiltin: "已下载到「下载」文件夹",
  downloadFailed: "下载失败，右键图片另存为试试",
  settingDesktop: "正在换桌面壁纸…",
  desktopSet: "电脑桌面壁纸已经换成这张了，等两秒看看桌面",
  downloadedForDesktop: "已下载到「下载」文件夹：在系统的壁纸设置里选这张，桌面壁纸就换好了",
} as const;

/** "换成电脑桌面壁纸" did not work: the reason, and the way that still works. */
export function desktopFailed(reason: string): string {
  return `换壁纸失败：${reason}。可以先下载这张，再在系统的壁纸设置里换`;
}

/** True for the full address of an online photo (http or https). */
export function isOnlineAddress(value: string | null | undefined): value is string {
  return typeof value === "string" && /^https?:\/\//i.test(value);
}

export function builtinById(id: string | null | undefined): BuiltinWallpaper | undefined {
  return BUILTIN_WALLPAPERS.find((w) => w.id === id);
}

/** The picture a `wallpaper` setting stands for: none, an online address or a built-in picture. */
export function resolveWallpaper(value: string | null | undefined): string | null {
  if (isOnlineAddress(value)) return value;
  return builtinById(value)?.url ?? null;
}

/**
 * The picture the preview shows: the online address when the selection is one, else the
 * built-in picture of the selection (or, with no selection, of the current setting), else the
 * first built-in picture.
 */
export function previewPicture(selection: string | null, current: string | null): string {
  if (isOnlineAddress(selection)) return selection;
  const builtin = builtinById(selection ?? current) ?? BUILTIN_WALLPAPERS[0];
  return builtin.url;
}

export function previewCaption(selection: string | null): string {
  if (isOnlineAddress(selection)) return "联网随机壁纸";
  return builtinById(selection)?.name ?? "未选择";
}

/** A new random 1920 × 1080 photograph of the photo service at every call. */
export function onlinePhotoAddress(photoBase: string, now: number): string {
  return `${photoBase.replace(/\/+$/, "")}/1920/1080?random=${now}`;
}

/** The size a picture goes to the desktop in: at most 2560 wide, never enlarged, aspect kept. */
export function desktopSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_DESKTOP_WIDTH / width);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

export function downloadName(now: number): string {
  return `壁纸-${now}.jpg`;
}
