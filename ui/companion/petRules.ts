/** The pet views' rules: bubble buttons, the in-window pet's place and drag, its panel lines. */

import { cornerReserve, reanchor, type Point } from "../components/floatLayout";
import type { Settings } from "../state/document";
import type { SpeechKind } from "./lines";
import { isMuted, type ReminderRecord } from "./reminderRecord";

export const PET_WINDOW_HIDE_MS = 16_000;
export const IN_WINDOW_HIDE_MS = 14_000;
export const PET_WINDOW_HELLO_MS = 1200;
export const IN_WINDOW_HELLO_MS = 1600;
export const IN_WINDOW_SIZE = 78;
export const IN_WINDOW_MARGIN = 18;
/** A press that moves the pet by this much or less on both axes is a click. */
export const CLICK_SLOP_PX = 2;
/** The bubble and panel open towards the right edge once the pet's left edge is this far in. */
export const ALIGN_RIGHT_FROM_X = 220;

export interface Bubble {
  id: number;
  text: string;
  mood: string;
  kind: SpeechKind;
}

/** The bubble's main button and whether it offers the snooze. */
export function bubbleButtons(kind: SpeechKind): { main: string; snooze: boolean } {
  if (kind === "water") return { main: "喝啦", snooze: true };
  if (kind === "stand") return { main: "起来了", snooze: true };
  return { main: "好", snooze: false };
}

/**
 * Whether a bubble waits for its answer: a reminder (water, stand-up, a due task) stays until the
 * user answers it; a greeting or a cheer goes by itself after the window's hide time.
 */
export const bubbleStays = (kind: SpeechKind): boolean => kind === "water" || kind === "stand" || kind === "due";

/** A press on a control is the control's; anywhere else in the pet window it starts a drag. */
export function pressStartsDrag(button: number, target: Element | null): boolean {
  return button === 0 && !target?.closest("button, input, textarea, select, a");
}

export type { Point };

/**
 * The bottom-right corner of the main window, where the pet sits until it is moved: 24 px in
 * from the right, 20 px above what stands at the bottom (`bottom` pixels: the footer and the
 * corner shelf's banners, see components/floatLayout.ts).
 */
export function defaultPetPlace(width: number, height: number, bottom = 0): Point {
  return {
    x: Math.max(IN_WINDOW_MARGIN, width - IN_WINDOW_SIZE - 24),
    y: Math.max(IN_WINDOW_MARGIN, height - bottom - IN_WINDOW_SIZE - 20),
  };
}

/** The room the content keeps under the pet in its corner, so nothing stays under it. */
export const CORNER_PET_RESERVE = cornerReserve(IN_WINDOW_SIZE, 20);

/**
 * Where the record puts the pet in a window of this size: its corner until it is moved; a moved
 * pet keeps its distance to the nearer edges of the window it was put in, and stays inside.
 */
export function petPlace(record: Pick<ReminderRecord, "x" | "y" | "inWidth" | "inHeight">, width: number, height: number, bottom = 0): Point {
  if (record.x === null || record.y === null) return defaultPetPlace(width, height, bottom);
  const at = { x: record.x, y: record.y };
  const from = record.inWidth && record.inHeight ? { width: record.inWidth, height: record.inHeight } : null;
  return clampPetPlace(from ? reanchor(at, IN_WINDOW_SIZE, from, { width, height }) : at, width, height);
}

/** Keeps the pet at least 18 px inside every edge of the main window. */
export function clampPetPlace(p: Point, width: number, height: number): Point {
  const b = petBounds(width, height);
  return { x: Math.max(b.minX, Math.min(p.x, b.maxX)), y: Math.max(b.minY, Math.min(p.y, b.maxY)) };
}

/** The corners the pet may take in a window of this size. */
export function petBounds(width: number, height: number) {
  return { minX: IN_WINDOW_MARGIN, maxX: width - IN_WINDOW_SIZE - IN_WINDOW_MARGIN, minY: IN_WINDOW_MARGIN, maxY: height - IN_WINDOW_SIZE - IN_WINDOW_MARGIN };
}

/** True once a drag has carried the pet more than 2 px from where the press found it. */
export function isMove(from: Point, to: Point): boolean {
  return Math.abs(to.x - from.x) > CLICK_SLOP_PX || Math.abs(to.y - from.y) > CLICK_SLOP_PX;
}

export function bubbleAlign(x: number): "left" | "right" {
  return x < ALIGN_RIGHT_FROM_X ? "left" : "right";
}

/** Room the panel needs above the pet; a pet dragged higher opens its bubble and panel below. */
export const OPEN_ABOVE_FROM_Y = 260;

export function bubbleSide(y: number): "above" | "below" {
  return y < OPEN_ABOVE_FROM_Y ? "below" : "above";
}

/** The panel's two lines: the mute's end while muted, else the minutes to each next reminder. */
export function panelLines(record: ReminderRecord, s: Pick<Settings, "waterEveryMin" | "standEveryMin">, now: number): [string, string] {
  const minutesUntil = (at: number) => Math.max(0, Math.ceil((at - now) / 60_000));
  if (isMuted(record, now)) return [`已静音，${minutesUntil(record.mutedUntil)} 分钟后恢复`, ""];
  return [
    `喝水提醒：约 ${minutesUntil(record.lastWaterAt + s.waterEveryMin * 60_000)} 分钟后`,
    `起身提醒：约 ${minutesUntil(record.lastStandAt + s.standEveryMin * 60_000)} 分钟后`,
  ];
}
