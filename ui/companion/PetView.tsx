/**
 * The desktop pet window. It keeps no store: it reads the settings at start, before every
 * reminder check and whenever its window is shown again.
 */

import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import { Icon } from "../components/icons";
import { PetFigure } from "../components/PetFigure";
import { usePageVisible } from "../components/usePageVisible";
import { useFollowedTheme, useThemeAttribute } from "../components/useTheme";
import type { Settings, Task } from "../state/document";
import { host } from "../state/host";
import { pickLine } from "./lines";
import { PET_WINDOW_HELLO_MS, PET_WINDOW_HIDE_MS, pressStartsDrag } from "./petRules";
import { CHECK_EVERY_MS, clearPetOnDuty, markPetOnDuty, petWindowCheck, petWindowChecks } from "./reminderCheck";
import { isMuted } from "./reminderRecord";
import { SpeechBubble } from "./SpeechBubble";
import { localStore } from "./localStore";
import { usePetDueReminders } from "./usePetDueReminders";
import { usePetVoice } from "./usePetVoice";
import { endWords } from "./focus/focusRun";
import { useFocusEndLine } from "./focus/useFocusRun";
import { coldSuffix, readCachedWeather } from "./weatherCache";
import "./pet.css";

/** A press and release this far apart on the screen moved the window: no click. */
const DRAGGED_PX = 4;

export function PetView({ readSettings, readTasks = () => [], refreshSettings = async () => {} }: {
  readSettings: () => Settings;
  /** The tasks of the document the last `readSettings` read, for their due times. */
  readTasks?: () => readonly Task[];
  /** Fetches the newest saved document, so that the next `readSettings` sees it. */
  refreshSettings?: () => Promise<unknown>;
}) {
  const storage = localStore();
  const h = host();
  const visible = usePageVisible();
  const [settings, setSettings] = useState(readSettings);
  const settingsRef = useRef(settings);
  const visibleRef = useRef(visible);
  visibleRef.current = visible;
  const interval = useCallback(() => settingsRef.current, []);
  const voice = usePetVoice({ storage, hideMs: PET_WINDOW_HIDE_MS, interval });
  const { speak, bubbleRef, reread } = voice;
  const pressedAt = useRef<{ x: number; y: number } | null>(null);
  useFocusEndLine((end) => speak(endWords(end).petLine, "happy", "hello"));
  const due = usePetDueReminders({ storage, readTasks, visible: () => visibleRef.current, settings: () => settingsRef.current, speak });

  useThemeAttribute(useFollowedTheme(settings.theme));
  useEffect(() => document.body.classList.add("pet-page"), []);

  const refresh = useCallback(async () => {
    try {
      await refreshSettings();
    } catch {
      /* keep the settings we have */
    }
    const next = readSettings();
    settingsRef.current = next;
    setSettings(next);
    return next;
  }, [readSettings, refreshSettings]);

  // Hello once, 1.2 s after the window is first shown (it may start hidden).
  const greeted = useRef(false);
  useEffect(() => {
    if (!visible || greeted.current) return;
    greeted.current = true;
    const id = setTimeout(() => {
      const line = pickLine("hello");
      speak(line.text, line.mood, "hello");
    }, PET_WINDOW_HELLO_MS);
    return () => clearTimeout(id);
  }, [visible, speak]);

  // Shown: report for duty when the desktop pet is on (after a hide the settings may have changed
  // meanwhile, so read them first; at start they have just been loaded). Put away, the pet leaves
  // the water and stand-up reminders to the main window.
  const shownBefore = useRef(visible);
  useEffect(() => {
    reread();
    const changed = shownBefore.current !== visible;
    shownBefore.current = visible;
    if (!visible) {
      clearPetOnDuty(storage);
      return;
    }
    let live = true;
    const report = (s: Settings) => {
      if (live && petWindowChecks(s, true)) markPetOnDuty(storage, Date.now());
    };
    if (changed) void refresh().then(report);
    else report(settingsRef.current);
    return () => {
      live = false;
    };
  }, [visible, refresh, reread, storage]);

  useEffect(() => {
    const id = setInterval(async () => {
      if (!visibleRef.current) return;
      const s = await refresh();
      const voiced = petWindowCheck(storage, s, visibleRef.current, bubbleRef.current !== null, Date.now());
      reread();
      due.look(s);
      if (!voiced) return;
      const suffix = voiced.kind === "stand" ? coldSuffix(readCachedWeather(storage)) : "";
      speak(voiced.text + suffix, voiced.mood, voiced.kind);
    }, CHECK_EVERY_MS);
    return () => clearInterval(id);
  }, [storage, refresh, reread, speak, bubbleRef, due]);

  const onMouseDown = (e: MouseEvent) => {
    pressedAt.current = { x: e.screenX, y: e.screenY };
    if (!pressStartsDrag(e.button, e.target as Element)) return;
    e.preventDefault();
    h.dragBegin("pet").catch(() => {});
  };

  const onPetClick = (e: MouseEvent) => {
    const from = pressedAt.current;
    if (from && Math.hypot(e.screenX - from.x, e.screenY - from.y) > DRAGGED_PX) return;
    if (bubbleRef.current) return;
    const line = pickLine("hello");
    speak(line.text, line.mood, "hello");
  };

  const close = () => {
    if (h.present) void h.command("hide_pet_window");
    else window.close();
  };

  return (
    <div className="pet-window" data-testid="pet" data-pet-color={settings.petColor} onMouseDown={onMouseDown}>
      {voice.bubble && <SpeechBubble bubble={voice.bubble} onAnswer={voice.answer} className="pet-window-bubble" />}
      <button type="button" className="pet-close" title="收起桌宠" aria-label="收起桌宠" onClick={close} data-testid="pet.close">
        <Icon name="close" size={12} strokeWidth={2.2} />
      </button>
      <div className="pet-stage" title="拖我走 · 点我说话" onClick={onPetClick} data-testid="pet.stage">
        <PetFigure size={132} mood={voice.mood} color={settings.petColor} breathing={visible} />
      </div>
      {isMuted(voice.record, Date.now()) && <span className="pet-muted-dot" data-testid="pet.muted" />}
    </div>
  );
}
