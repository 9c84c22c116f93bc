/** The pet in the main window's corner, with its bubble, its weather pill and its panel. */

import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { clearPlace, controlRectsNear, intersects } from "../components/floatLayout";
import { Icon } from "../components/icons";
import { PetFigure } from "../components/PetFigure";
import { useDragUnderway } from "../components/useDragUnderway";
import { usePageVisible } from "../components/usePageVisible";
import { afterPaintWhenIdle } from "../state/afterPaint";
import { pulseTrack, useStepped } from "../components/useStepped";
import type { Settings } from "../state/document";
import { pickLine } from "./lines";
import {
  bubbleAlign, bubbleSide, clampPetPlace, IN_WINDOW_HELLO_MS, IN_WINDOW_HIDE_MS, IN_WINDOW_SIZE, isMove, panelLines, petBounds, petPlace,
  type Point,
} from "./petRules";
import { CHECK_EVERY_MS, runCheck } from "./reminderCheck";
import { isMuted, mute, updateRecord } from "./reminderRecord";
import { SpeechBubble } from "./SpeechBubble";
import { localStore } from "./localStore";
import { usePetVoice } from "./usePetVoice";
import { endWords } from "./focus/focusRun";
import { useFocusEndLine } from "./focus/useFocusRun";
import { coldSuffix, readCachedWeather, weatherEmoji } from "./weatherCache";
import "./pet.css";

const windowSize = () =>
  typeof window === "undefined" ? { width: 1280, height: 800 } : { width: window.innerWidth, height: window.innerHeight };

function useWindowSize(): { width: number; height: number } {
  const [size, setSize] = useState(windowSize);
  useEffect(() => {
    const onResize = () => setSize(windowSize());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return size;
}

interface Gesture {
  offset: Point;
  from: Point;
  /** Where the pet stands since the gesture became a move; null while it is still a click. */
  at: Point | null;
}

const same = (a: Point, b: Point) => a.x === b.x && a.y === b.y;
const box = (p: Point) => ({ x: p.x, y: p.y, width: IN_WINDOW_SIZE, height: IN_WINDOW_SIZE });

/**
 * `bottom`: the height of what stands at the window's bottom (footer, banners), which the pet
 * in its corner stands above. `layoutKey` changes when the content under the pet is another.
 */
export function InWindowPet({ settings, bottom, layoutKey, onOpenSettings }: {
  settings: Settings;
  bottom: number;
  layoutKey: string;
  onOpenSettings: () => void;
}) {
  const storage = localStore();
  const { width, height } = useWindowSize();
  const visible = usePageVisible();
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const interval = useCallback(() => settingsRef.current, []);
  const voice = usePetVoice({ storage, hideMs: IN_WINDOW_HIDE_MS, interval });
  const { speak, reread } = voice;
  useFocusEndLine((end) => speak(endWords(end).petLine, "happy", "hello"));
  const [panelOpen, setPanelOpen] = useState(false);
  const panelRef = useRef(false);
  panelRef.current = panelOpen;
  const [drag, setDrag] = useState<Point | null>(null);
  const gesture = useRef<Gesture | null>(null);
  const [now, setNow] = useState(Date.now);

  // Hello once, 1.6 s after the pet is first seen: the main window may start hidden behind the
  // splash, and a greeting nobody sees would only use up the bubble.
  const greeted = useRef(false);
  useEffect(() => {
    if (!visible || greeted.current) return;
    const id = setTimeout(() => {
      greeted.current = true;
      const line = pickLine("hello");
      speak(line.text, line.mood, "hello");
    }, IN_WINDOW_HELLO_MS);
    return () => clearTimeout(id);
  }, [visible, speak]);

  useEffect(() => {
    const id = setInterval(() => {
      const at = Date.now();
      setNow(at);
      const voiced = runCheck(storage, settingsRef.current, at, panelRef.current);
      reread();
      if (!voiced) return;
      const suffix = voiced.kind === "stand" ? coldSuffix(readCachedWeather(storage)) : "";
      speak(voiced.text + suffix, voiced.mood, voiced.kind);
    }, CHECK_EVERY_MS);
    return () => clearInterval(id);
  }, [storage, reread, speak]);

  const stored = petPlace(voice.record, width, height, bottom);
  const self = useRef<HTMLDivElement>(null);
  // The pet steps aside from the controls it would cover in this window and this view; what
  // scrolls under it later can be scrolled out again (the content keeps room at its end). It
  // looks once the view is on screen, so a large view's first frame never waits for it.
  const [aside, setAside] = useState<Point | null>(null);
  useEffect(() => {
    let live = true;
    afterPaintWhenIdle(() => {
      if (!live || !self.current) return;
      const p = clearPlace(stored, IN_WINDOW_SIZE, controlRectsNear(document, stored, IN_WINDOW_SIZE, self.current), petBounds(width, height));
      setAside(same(p, stored) ? null : p);
    });
    return () => {
      live = false;
    };
  }, [stored.x, stored.y, width, height, layoutKey]);
  // Any pet steps aside while a control under it has the keyboard focus.
  const [focusAside, setFocusAside] = useState<{ from: Point; to: Point } | null>(null);
  const shown = aside ?? stored;
  useEffect(() => {
    const onFocus = (e: FocusEvent) => {
      const target = e.target instanceof Element ? e.target : null;
      if (!target || !self.current || self.current.contains(target)) return;
      const r = target.getBoundingClientRect();
      const rect = { x: r.left, y: r.top, width: r.width, height: r.height };
      if (!intersects(rect, box(shown))) return setFocusAside(null);
      const near = controlRectsNear(document, shown, IN_WINDOW_SIZE, self.current);
      const to = clearPlace(shown, IN_WINDOW_SIZE, [...near, rect], petBounds(width, height));
      setFocusAside(same(to, shown) ? null : { from: shown, to });
    };
    document.addEventListener("focusin", onFocus);
    return () => document.removeEventListener("focusin", onFocus);
  }, [shown.x, shown.y, width, height]);
  const place = drag ?? (focusAside && same(focusAside.from, shown) ? focusAside.to : shown);

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    gesture.current = { offset: { x: e.clientX - place.x, y: e.clientY - place.y }, from: place, at: null };
    e.currentTarget.setPointerCapture(e.pointerId);
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const g = gesture.current;
    if (!g) return;
    const next = clampPetPlace({ x: e.clientX - g.offset.x, y: e.clientY - g.offset.y }, width, height);
    if (!g.at && !isMove(g.from, next)) return;
    g.at = next;
    setDrag(next);
  };
  const onPointerUp = () => {
    const g = gesture.current;
    gesture.current = null;
    if (!g) return;
    const moved = g.at;
    if (moved) {
      updateRecord(storage, Date.now(), (r) => ({ ...r, x: moved.x, y: moved.y, inWidth: width, inHeight: height }));
      reread();
    } else {
      togglePanel();
    }
    setDrag(null);
  };
  function togglePanel() {
    setNow(Date.now());
    reread();
    setPanelOpen((open) => !open);
  }

  // Enter or Space on the focused pet does what a click does.
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    togglePanel();
  };
  const closePanelOnEscape = (e: KeyboardEvent) => {
    if (e.key === "Escape") setPanelOpen(false);
  };

  const muteHour = () => {
    const at = Date.now();
    updateRecord(storage, at, (r) => mute(r, at));
    reread();
    voice.quiet();
    setPanelOpen(false);
  };
  const tryWater = () => {
    const line = pickLine("water", voice.record.waterCount + 1);
    setPanelOpen(false);
    speak(line.text, line.mood, "water");
  };

  const align = bubbleAlign(place.x);
  const side = bubbleSide(place.y);
  const muted = isMuted(voice.record, now);
  // The dot pulses while a bubble shows, as the pet breathes: while someone is at the computer.
  const dot = useStepped<HTMLSpanElement>(pulseTrack, voice.bubble !== null, "present");
  const weather = voice.bubble || panelOpen ? null : readCachedWeather(storage);
  const [line1, line2] = panelLines(voice.record, settings, now);
  const edge = align === "left" ? { left: 0 } : { right: 0 };
  // While a card is dragged the pet and its bubble let the pointer through: a card let go over
  // them lands on the column beneath.
  const passing = useDragUnderway();
  const classes = ["in-window-pet", drag && "dragging", passing && "passing"].filter(Boolean).join(" ");

  return (
    <div
      ref={self}
      className={classes}
      style={{ left: place.x, top: place.y, width: IN_WINDOW_SIZE, height: IN_WINDOW_SIZE }}
      data-testid="inpet"
      data-align={align}
      data-side={side}
    >
      {/* First in the order of focus, so that Tab goes on from the pet into its open panel. */}
      <div
        className="in-window-body"
        role="button"
        tabIndex={0}
        aria-label="zi"
        aria-expanded={panelOpen}
        onKeyDown={onKeyDown}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        data-testid="inpet.body"
      >
        <PetFigure size={IN_WINDOW_SIZE} mood={voice.mood} color={settings.petColor} breathing={visible} />
      </div>
      {voice.bubble && !panelOpen && (
        <SpeechBubble bubble={voice.bubble} onAnswer={voice.answer} className={`in-window-bubble ${align} ${side}`} style={edge} />
      )}
      {panelOpen && (
        <div className={`pet-panel card ${side}`} style={edge} onKeyDown={closePanelOnEscape} data-testid="inpet.panel">
          <div className="pet-panel-head">
            <strong>zi</strong><span className="muted">桌面小伙伴</span>
            <button type="button" className="pet-panel-close" aria-label="关闭" onClick={() => setPanelOpen(false)}>×</button>
          </div>
          <div className="pet-panel-tiles">
            <div><b data-testid="inpet.water">{voice.record.waterCount}</b><span>今天喝水</span></div>
            <div><b data-testid="inpet.stand">{voice.record.standCount}</b><span>起身活动</span></div>
          </div>
          <div className="pet-panel-lines" data-testid="inpet.lines"><div>{line1}</div><div>{line2}</div></div>
          <div className="pet-panel-actions">
            <button type="button" className="btn btn-mint" onClick={tryWater}>试一下</button>
            <button type="button" className="btn btn-ghost" onClick={muteHour}><Icon name="bell" size={13} />静音 1 小时</button>
          </div>
          <button type="button" className="pet-panel-link" onClick={() => { setPanelOpen(false); onOpenSettings(); }}>改提醒间隔 / 换外观</button>
        </div>
      )}
      {weather && (
        <span className="pet-weather" data-testid="inpet.weather">{weatherEmoji(weather.code)} {weather.temp}°</span>
      )}
      <span className={voice.bubble ? "pet-dot speaking" : muted ? "pet-dot muted" : "pet-dot"} ref={dot} data-testid="inpet.dot" />
    </div>
  );
}
