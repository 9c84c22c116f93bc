/**
 * The main window's banners: clock-in and clock-out on every tick of the shared clock (also
 * while the window is hidden) and whenever the document changes, and, without the desktop pet
 * or while it is put away, the banner scheduler's water and stand-up checks and the due times.
 */

import { useCallback, useEffect, useRef, useState } from "react";
import { clock, onClockWork } from "../components/clock";
import type { AppState } from "../state/document";
import { addBanner, bannerStands, reminderBanner, tickClockBanners, type Banner } from "./banners";
import { dueNotice } from "./dueReminders";
import { bannerSchedulerRuns, CHECK_EVERY_MS, deskPetInUse, mainWindowCheck, PetDutyWatch } from "./reminderCheck";
import { acknowledge, updateRecord } from "./reminderRecord";
import { localStore } from "./localStore";
import { useDueReminders } from "./useDueReminders";

export function useReminderBanners({ state, hostPresent, onClockIn, onEndOfDay, onOpenPlan }: {
  state: AppState;
  hostPresent: boolean;
  onClockIn: () => void;
  onEndOfDay: () => void;
  onOpenPlan: () => void;
}) {
  const [banners, setBanners] = useState<Banner[]>([]);
  const raised = useRef(new Set<string>());
  // Kept across settings changes: it remembers the pet's last stamp from one check to the next.
  const duty = useRef(new PetDutyWatch());
  const storage = localStore();
  const settings = state.settings;
  const withDeskPet = deskPetInUse(settings, hostPresent);

  // Every tick and every change of the document: raise what is due, drop what no longer stands.
  useEffect(() => {
    const tick = (now: number) => setBanners((list) => tickClockBanners(list, raised.current, state, now));
    tick(clock.now());
    return onClockWork(tick);
  }, [state]);

  useEffect(() => {
    const check = () => {
      const at = Date.now();
      const voiced = mainWindowCheck(storage, settings, hostPresent, duty.current, at);
      if (voiced) setBanners((list) => addBanner(list, reminderBanner(voiced.kind, voiced.text, at)));
    };
    // With the desktop pet in use, give its window one interval to report for duty first.
    if (!withDeskPet) check();
    const id = setInterval(check, CHECK_EVERY_MS);
    return () => clearInterval(id);
  }, [withDeskPet, hostPresent, settings, storage]);

  // Due times: voiced here unless the desktop pet is on duty (before the first check of its
  // duty, it is given the benefit, as for water).
  useDueReminders({
    tasks: state.tasks,
    voices: () => bannerSchedulerRuns(settings, hostPresent, duty.current.last ?? true),
    onRing: (rings, at) => {
      const notice = dueNotice(rings);
      setBanners((list) => addBanner(list, { id: `due-${at}`, kind: "due", ...notice }));
    },
  });

  const dismiss = useCallback((id: string) => setBanners((list) => list.filter((b) => b.id !== id)), []);

  const act = useCallback((banner: Banner) => {
    // A clock banner clicked just as it stopped standing (past midnight, already clocked out)
    // only goes away: its action belongs to a day that is over.
    const acts = bannerStands(banner, state, clock.now());
    if (acts && banner.kind === "in") onClockIn();
    else if (acts && banner.kind === "out") onEndOfDay();
    else if (banner.kind === "due") onOpenPlan();
    else if (banner.kind === "water" || banner.kind === "stand") {
      const at = Date.now();
      const kind = banner.kind;
      updateRecord(storage, at, (r) => acknowledge(r, kind, at));
    }
    dismiss(banner.id);
  }, [dismiss, onClockIn, onEndOfDay, onOpenPlan, state, storage]);

  return { banners, dismiss, act };
}
