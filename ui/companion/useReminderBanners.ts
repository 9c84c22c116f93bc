/**
 * The main window's banners: clock-in and clock-out on every tick of the shared clock (also
 * while the window is hidden) and whenever the document changes, and, without the desktop pet
 * or while it is put away, the banner scheduler's water and stand-up checks.
 */

import { useCallback, useEffect, useRef, useState } from "react";
import { clock, onClockWork } from "../components/clock";
import type { AppState } from "../state/document";
import { addBanner, clockBanners, reminderBanner, type Banner } from "./banners";
import { bannerSchedulerRuns, CHECK_EVERY_MS, deskPetInUse, petOnDuty, runCheck } from "./reminderCheck";
import { acknowledge, updateRecord } from "./reminderRecord";
import { localStore } from "./localStore";

export function useReminderBanners({ state, hostPresent, onClockIn, onEndOfDay }: {
  state: AppState;
  hostPresent: boolean;
  onClockIn: () => void;
  onEndOfDay: () => void;
}) {
  const [banners, setBanners] = useState<Banner[]>([]);
  const raised = useRef(new Set<string>());
  const storage = localStore();
  const settings = state.settings;
  const withDeskPet = deskPetInUse(settings, hostPresent);

  useEffect(() => {
    const raise = (now: number) => {
      const fresh = clockBanners(state, now).filter((b) => !raised.current.has(b.id));
      if (fresh.length === 0) return;
      for (const b of fresh) raised.current.add(b.id);
      setBanners((list) => fresh.reduce(addBanner, list));
    };
    raise(clock.now());
    return onClockWork(raise);
  }, [state]);

  useEffect(() => {
    const check = () => {
      const at = Date.now();
      if (!bannerSchedulerRuns(settings, hostPresent, petOnDuty(storage, at))) return;
      const voiced = runCheck(storage, settings, at);
      if (voiced) setBanners((list) => addBanner(list, reminderBanner(voiced.kind, voiced.text, at)));
    };
    // With the desktop pet in use, give its window one interval to report for duty first.
    if (!withDeskPet) check();
    const id = setInterval(check, CHECK_EVERY_MS);
    return () => clearInterval(id);
  }, [withDeskPet, hostPresent, settings, storage]);

  const dismiss = useCallback((id: string) => setBanners((list) => list.filter((b) => b.id !== id)), []);

  const act = useCallback((banner: Banner) => {
    if (banner.kind === "in") onClockIn();
    else if (banner.kind === "out") onEndOfDay();
    else {
      const at = Date.now();
      const kind = banner.kind;
      updateRecord(storage, at, (r) => acknowledge(r, kind, at));
    }
    dismiss(banner.id);
  }, [dismiss, onClockIn, onEndOfDay, storage]);

  return { banners, dismiss, act };
}
