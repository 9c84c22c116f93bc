/**
 * Turns a picture into what the host's set_desktop_wallpaper_b64 takes: a JPEG at most 2560
 * pixels wide on a white ground, as base64 text.
 */

import { plainFailure } from "../../state/failureWords";
import type { Host } from "../../state/host";
import { desktopSize, MIN_JPEG_BASE64_LENGTH } from "./wallpaperRules";

interface Drawable {
  width?: number;
  height?: number;
  close?: () => void;
}

interface Canvas2D {
  fillStyle: string | CanvasGradient | CanvasPattern;
  fillRect(x: number, y: number, w: number, h: number): void;
  drawImage(source: never, x: number, y: number, w: number, h: number): void;
}

interface CanvasLike {
  getContext(kind: "2d"): Canvas2D | null;
  toDataURL(type: string, quality: number): string;
}

/** What the preparation needs of the page; tests hand in their own. */
export interface PictureEnv {
  fetch(address: string): Promise<Pick<Response, "ok" | "status" | "blob">>;
  decode(data: Blob): Promise<Drawable>;
  /** Loads the address into an image element that asks for anonymous cross-origin access. */
  loadImage(address: string): Promise<Drawable & { naturalWidth: number; naturalHeight: number }>;
  createCanvas(width: number, height: number): CanvasLike;
}

export const browserPictureEnv: PictureEnv = {
  fetch: (address) => fetch(address),
  decode: (data) => createImageBitmap(data),
  loadImage: (address) =>
    new Promise((resolve, reject) => {
      const img = new Image();
      img.crossOrigin = "anonymous";
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error("图片加载失败"));
      img.src = address;
    }),
  createCanvas: (width, height) => {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return canvas as unknown as CanvasLike;
  },
};

const START = { width: 1920, height: 1080 };
const NO_CANVAS = "canvas 不可用";

async function fetchBitmap(address: string, env: PictureEnv) {
  const reply = await env.fetch(address);
  if (!reply.ok) throw new Error(`HTTP ${reply.status}`);
  const bitmap = await env.decode(await reply.blob());
  return { source: bitmap, width: bitmap.width || START.width, height: bitmap.height || START.height };
}

async function imageElement(address: string, env: PictureEnv) {
  const img = await env.loadImage(address);
  if (!img.naturalWidth) throw new Error("图片解码失败");
  return { source: img, width: img.naturalWidth, height: img.naturalHeight };
}

/** The picture at `address` as JPEG base64 (quality 0.93), or a failure with the reason. */
export async function pictureToJpegBase64(address: string, env: PictureEnv = browserPictureEnv): Promise<string> {
  let picture: { source: Drawable; width: number; height: number };
  try {
    picture = await fetchBitmap(address, env);
  } catch {
    picture = await imageElement(address, env);
  }
  try {
    const size = desktopSize(picture.width, picture.height);
    const canvas = env.createCanvas(size.width, size.height);
    const context = canvas.getContext("2d");
    if (!context) throw new Error(NO_CANVAS);
    // Transparent parts of the picture end up white.
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, size.width, size.height);
    context.drawImage(picture.source as never, 0, 0, size.width, size.height);
    const url = canvas.toDataURL("image/jpeg", 0.93);
    const base64 = url.slice(url.indexOf(",") + 1);
    if (base64.length < MIN_JPEG_BASE64_LENGTH) throw new Error("这张图解码出来是空的");
    return base64;
  } finally {
    picture.source.close?.();
  }
}

/** How making the desktop wallpaper ended: done, or why not, in words for the user. */
export type DesktopOutcome = { ok: true } | { ok: false; reason: string };

/** Why the picture could not be prepared, as the user reads it. */
export function preparationReason(message: string): string {
  // A picture of another site that does not allow copying taints the canvas.
  if (/taint|insecure|SecurityError|cross-origin/i.test(message)) return "这张图所在的网站不让转存";
  if (message === NO_CANVAS) return "这个窗口画不了图";
  return plainFailure(message);
}

/**
 * Makes the picture the computer's desktop wallpaper through the host: done when the host
 * answered a path, else the reason (the preparation's, or the host's said in Chinese); every
 * failure is logged with "[wallpaper]". Without a host it fails at once.
 */
export async function setDesktopWallpaper(
  address: string,
  host: Pick<Host, "present" | "attempt">,
  env: PictureEnv = browserPictureEnv,
  log: Pick<Console, "warn"> = console,
): Promise<DesktopOutcome> {
  if (!host.present) return { ok: false, reason: "只有桌面版能换电脑桌面壁纸" };
  let data: string;
  try {
    data = await pictureToJpegBase64(address, env);
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    log.warn("[wallpaper]", message);
    return { ok: false, reason: preparationReason(message) };
  }
  const answer = await host.attempt<string>("set_desktop_wallpaper_b64", { data });
  if (answer?.ok && answer.value) return { ok: true };
  const reason = answer && !answer.ok ? answer.error : "系统没有换上这张图";
  log.warn("[wallpaper]", reason);
  return { ok: false, reason };
}
