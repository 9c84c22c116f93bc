/** The main window: its clock, section, dialogs, banners and the update offer. */

import { useEffect, useState, useSyncExternalStore } from "react";
import { isSignedIn, onAccountChange } from "../account/session";
import { openDeskCard, seedDeskWindows } from "../companion/deskWindows";
import { localStore } from "../companion/localStore";
import { ReminderBanner } from "../companion/ReminderBanners";
import { useReminderBanners } from "../companion/useReminderBanners";
import { useFocusAnnouncer } from "../companion/focus/useFocusAnnouncer";
import { useAppState, useStore } from "../components/useStore";
import { useThemeAttribute } from "../components/useTheme";
import { dateKey } from "../state/dates";
import { host } from "../state/host";
import { useIdleDetection } from "../work/useIdleDetection";
import type { Reveal } from "./reveal";
import { sectionOf, type SearchTarget } from "./search/searchRules";
import { useRepeatingTasks } from "../work/useRepeatingTasks";
import { useActivityRules } from "../work/rules/useActivityRules";
import type { SectionKey } from "./sections";
import { ShellFrame, type UpdateOffer } from "./ShellFrame";
import { revealUpdateCard } from "./update/UpdateCard";
import { SaveProblemBanner } from "./SaveProblemBanner";
import { useSaveProblem } from "./saveProblem";
import { useUndo } from "./undo/UndoToast";

export const UPDATE_CHECK_DELAY_MS = 7000;

/** Ctrl+F / ⌘+F opens the search (the page's own find is not offered). */
export const isSearchKey = (e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">): boolean =>
  (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && e.key.toLowerCase() === "f";

/** Ctrl+K / ⌘+K opens the quick note; Escape closes it. */
export function quickNoteKey(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">): "open" | "close" | null {
  if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k") return "open";
  if (e.key === "Escape") return "close";
  return null;
}

export function MainShell() {
  const store = useStore();
  const state = useAppState();
  const [active, setActive] = useState<SectionKey>("dashboard");
  const [quickNoteOpen, setQuickNoteOpen] = useState(false);
  const [endOfDayOpen, setEndOfDayOpen] = useState(false);
  const [update, setUpdate] = useState<UpdateOffer | null>(null);
  const [searchOpen, setSearchOpen] = useState(false);
  const [reveal, setReveal] = useState<Reveal | null>(null);
  const [quickNoteShown, setQuickNoteShown] = useState<string | null>(null);
  const signedIn = useSyncExternalStore(onAccountChange, () => isSignedIn());
  const h = host();
  // Only the desktop program has the pet and card windows; serve mode keeps the pet in the page.
  const deskWindows = h.mode === "desktop";
  const clockIn = () => store.ops.clockIn(dateKey(Date.now()));
  const reminders = useReminderBanners({
    // A pet window on duty (the desktop's, or one opened by hand in serve mode) voices water and
    // stand-up; the banners take over when none reports for duty.
    state, hostPresent: h.present, onClockIn: clockIn, onEndOfDay: () => setEndOfDayOpen(true), onOpenPlan: () => setActive("plan"),
  });
  const focus = useFocusAnnouncer(store);
  useRepeatingTasks(store, state.tasks);
  const saving = useSaveProblem();
  const undo = useUndo(store);
  const banners = [
    ...(saving.problem ? [<SaveProblemBanner key="save" />] : []),
    ...reminders.banners.map((b) => (
      <ReminderBanner key={b.id} banner={b} onAct={() => reminders.act(b)} onDismiss={() => reminders.dismiss(b.id)} />
    )),
    ...(focus.banner ? [<ReminderBanner key={focus.banner.id} banner={focus.banner} onAct={focus.act} onDismiss={focus.dismiss} />] : []),
  ];

  useThemeAttribute(state.settings.theme);
  useIdleDetection(state.settings);
  useActivityRules(state.settings.activityRules);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isSearchKey(e)) {
        e.preventDefault();
        setSearchOpen(true);
        return;
      }
      const action = quickNoteKey(e);
      if (action === "open") {
        e.preventDefault();
        setQuickNoteShown(null);
        setQuickNoteOpen(true);
      } else if (action === "close") {
        setQuickNoteOpen(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // Once at start, with the host: the desktop pet and card, and the tray's request for the card.
  useEffect(() => {
    if (!h.present) return;
    seedDeskWindows(h, store.ops, store.state.settings, localStore());
    return h.on("open-desk-card", () => openDeskCard(h, window, localStore()));
  }, [h, store]);

  useEffect(() => {
    if (!h.present) return;
    const id = setTimeout(() => {
      h.update<{ has?: boolean; version?: string; force?: boolean; managed?: boolean }>("update_check", { channel: null })
        .then((r) => {
          if (r?.has && r.version) setUpdate({ version: r.version, forced: !!r.force, ...(r.managed === true && { managed: true }) });
        })
        .catch(() => {});
    }, UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(id);
  }, [h]);

  const select = (key: SectionKey) => {
    setActive(key);
    setReveal(null);
  };
  // A found item opens where it lives: its section, told what to show, or the quick note.
  const found = (target: SearchTarget) => {
    setSearchOpen(false);
    const section = sectionOf(target);
    if (section === null) {
      setQuickNoteShown(target.kind === "note" ? target.id : null);
      setQuickNoteOpen(true);
      return;
    }
    setActive(section);
    setReveal((r) => ({ target, seq: (r?.seq ?? 0) + 1 }));
  };

  return (
    <ShellFrame
      state={state}
      active={active}
      signedIn={signedIn}
      hostPresent={deskWindows}
      quickNoteOpen={quickNoteOpen}
      endOfDayOpen={endOfDayOpen}
      banners={banners}
      toast={undo.toast}
      undo={undo.button}
      update={update}
      onSelect={select}
      onQuickNote={(open) => {
        if (open) setQuickNoteShown(null);
        setQuickNoteOpen(open);
      }}
      searchOpen={searchOpen}
      onSearch={setSearchOpen}
      onFound={found}
      reveal={reveal}
      quickNoteShown={quickNoteShown}
      onClockIn={clockIn}
      onEndOfDay={setEndOfDayOpen}
      onUpdateLater={() => setUpdate(null)}
      onUpdateGo={() => {
        select("settings");
        setUpdate(null);
        revealUpdateCard();
      }}
    />
  );
}
