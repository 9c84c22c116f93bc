/** The main window: its clock, section, dialogs, banners and the update offer. */

import { useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { isSignedIn, onAccountChange } from "../account/session";
import { useAppState, useStore } from "../components/useStore";
import { useThemeAttribute } from "../components/useTheme";
import { dateKey } from "../state/dates";
import { host } from "../state/host";
import type { SectionKey } from "./sections";
import { ShellFrame, type UpdateOffer } from "./ShellFrame";
import { revealUpdateCard } from "./update/UpdateCard";

export const UPDATE_CHECK_DELAY_MS = 7000;

/** Ctrl+K / ⌘+K opens the quick note; Escape closes it. */
export function quickNoteKey(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">): "open" | "close" | null {
  if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k") return "open";
  if (e.key === "Escape") return "close";
  return null;
}

function useNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, []);
  return now;
}

export function MainShell() {
  const store = useStore();
  const state = useAppState();
  const now = useNow();
  const [active, setActive] = useState<SectionKey>("dashboard");
  const [quickNoteOpen, setQuickNoteOpen] = useState(false);
  const [endOfDayOpen] = useState(false);
  const [banners] = useState<ReactNode[]>([]);
  const [update, setUpdate] = useState<UpdateOffer | null>(null);
  const signedIn = useSyncExternalStore(onAccountChange, () => isSignedIn());
  const h = host();

  useThemeAttribute(state.settings.theme);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const action = quickNoteKey(e);
      if (action === "open") {
        e.preventDefault();
        setQuickNoteOpen(true);
      } else if (action === "close") {
        setQuickNoteOpen(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useEffect(() => {
    if (!h.present) return;
    const id = setTimeout(() => {
      h.update<{ has?: boolean; version?: string; force?: boolean }>("update_check", { channel: null })
        .then((r) => {
          if (r?.has && r.version) setUpdate({ version: r.version, forced: !!r.force });
        })
        .catch(() => {});
    }, UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(id);
  }, [h]);

  return (
    <ShellFrame
      state={state}
      now={now}
      active={active}
      signedIn={signedIn}
      hostPresent={h.present}
      quickNoteOpen={quickNoteOpen}
      endOfDayOpen={endOfDayOpen}
      banners={banners}
      update={update}
      onSelect={setActive}
      onQuickNote={setQuickNoteOpen}
      onClockIn={() => store.ops.clockIn(dateKey(Date.now()))}
      onUpdateLater={() => setUpdate(null)}
      onUpdateGo={() => {
        setActive("settings");
        setUpdate(null);
        revealUpdateCard();
      }}
    />
  );
}
