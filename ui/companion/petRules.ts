/** The pet views' rules: bubble buttons, the in-window pet's place and drag, its panel lines. */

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

/** A press on a control is the control's; anywhere else in the pet window it starts a drag. */
export function pressStartsDrag(button: number, target: Element | null): boolean {
  return button === 0 && !target?.closest("button, input, textarea, select, a");
}

export interface Point {
  x: number;
  y: number;
}

/** The bottom-right corner of the main window, where the pet sits until it is moved. */
export function defaultPetPlace(width: number, height: number): Point {
  return {
    x: Math.max(IN_WINDOW_MARGIN, width - IN_WINDOW_SIZE - 24),
    y: Math.max(IN_WINDOW_MARGIN, height - IN_WINDOW_SIZE - 20),
  };
}

export function petPlace(record: Pick<ReminderRecord, "x" | "y">, width: number, height: number): Point {
  return record.x === null || record.y === null ? defaultPetPlace(width, height) : { x: record.x, y: record.y };
}

/** Keeps the pet at least 18 px inside every edge of the main window. */
export function clampPetPlace(p: Point, width: number, height: number): Point {
  const clamp = (v: number, max: number) => Math.max(IN_WINDOW_MARGIN, Math.min(v, max));
  return {
    x: clamp(p.x, width - IN_WINDOW_SIZE - IN_WINDOW_MARGIN),
    y: clamp(p.y, height - IN_WINDOW_SIZE - IN_WINDOW_MARGIN),
  };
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
