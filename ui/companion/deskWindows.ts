/** The desktop pet and card windows as the main window and the card see them. */

import { useEffect } from "react";
import type { Settings } from "../state/document";
import type { Host } from "../state/host";
import { POS_KEY, POS_SAVE_MS, readCardPos } from "./cardRules";

export const SEEDED_KEY = "hma.desk.seeded2";
export const CARD_WINDOW_NAME = "hma-desk-card";

type Commands = Pick<Host, "present" | "command">;
type SettingsOps = { updateSettings: (changes: Partial<Settings>) => unknown };
type Flags = Pick<Storage, "getItem" | "setItem"> | null;

/**
 * At the main window's start with the host: the first run switches the pet and the card on and
 * shows both; later runs show whichever of them is on.
 */
export function seedDeskWindows(h: Commands, ops: SettingsOps, settings: Pick<Settings, "deskPetEnabled" | "deskCardEnabled">, flags: Flags): void {
  if (!h.present) return;
  let seeded = false;
  try {
    seeded = flags?.getItem(SEEDED_KEY) === "1";
    if (!seeded) flags?.setItem(SEEDED_KEY, "1");
  } catch {
    /* without local storage every start counts as the first */
  }
  if (!seeded) ops.updateSettings({ deskPetEnabled: true, deskCardEnabled: true });
  if (!seeded || settings.deskPetEnabled) void h.command("show_pet_window");
  if (!seeded || settings.deskCardEnabled) void h.command("show_card_window");
}

/**
 * The desktop pet switch. On also turns the in-window pet's setting on; off leaves it alone, so
 * the pet then sits in the main window instead and is never in both places.
 */
export function switchDeskPet(on: boolean, h: Commands, ops: SettingsOps): void {
  if (on) {
    ops.updateSettings({ deskPetEnabled: true, petEnabled: true });
    void h.command("show_pet_window");
  } else {
    ops.updateSettings({ deskPetEnabled: false });
    void h.command("hide_pet_window");
  }
}

/**
 * The tray's "open-desk-card": the desktop program has its own card window and shows it; elsewhere
 * the card opens as a web window of its own.
 */
export function openDeskCard(h: Commands & Pick<Host, "mode">, win: Window, storage: Pick<Storage, "getItem"> | null): void {
  if (h.mode === "desktop") void h.command("show_card_window");
  else openCardWindow(win, storage);
}

/** Opens the card as a web window of its own, where it last stood or beside the main window. */
export function openCardWindow(win: Window, storage: Pick<Storage, "getItem"> | null): Window | null {
  const pos = readCardPos(storage) ?? { x: win.screenX + 60, y: win.screenY + 80 };
  const features = `width=340,height=460,left=${pos.x},top=${pos.y},menubar=no,toolbar=no,location=no,status=no,resizable=yes`;
  return win.open(`${win.location.pathname}?widget=1`, CARD_WINDOW_NAME, features);
}

/**
 * The card window goes back to where it last stood, and remembers where it stands: a browser
 * window's position, written only when it moved. The desktop program's card is the host's own
 * window, placed and remembered by the host (its placement file), so there the page does neither
 * and sets no timer.
 */
export function useCardPosition(storage: Pick<Storage, "getItem" | "setItem"> | null, desktop = false): void {
  useEffect(() => {
    if (desktop) return;
    const pos = readCardPos(storage);
    if (pos && window.screenX === 0) window.moveTo(pos.x, pos.y);
    let saved = "";
    const save = () => {
      const text = JSON.stringify({ x: window.screenX, y: window.screenY });
      if (text === saved) return;
      try {
        storage?.setItem(POS_KEY, text);
        saved = text;
      } catch {
        /* the position is only a convenience */
      }
    };
    const id = setInterval(save, POS_SAVE_MS);
    window.addEventListener("pagehide", save);
    return () => {
      clearInterval(id);
      window.removeEventListener("pagehide", save);
    };
  }, [storage, desktop]);
}
