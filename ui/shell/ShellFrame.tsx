/** The main window's frame for one moment: everything it draws comes from its props. */

import { lazy, Suspense, useRef, type CSSProperties, type ReactNode } from "react";
import type { AppState, PetColor } from "../state/document";
import { parseDateKey } from "../state/dates";
import { useToday } from "../components/useClock";
import { useStore } from "../components/useStore";
import { AccountView } from "../account/AccountView";
import { Icon } from "../components/icons";
import { useHeight } from "../components/useHeight";
import { InWindowPet } from "../companion/InWindowPet";
import { QuickNote } from "../companion/QuickNote";
import { CORNER_PET_RESERVE } from "../companion/petRules";
import { inWindowPetShown } from "../companion/reminderCheck";
import { RemindView } from "../companion/RemindView";
import { StickyPage } from "../companion/StickyPage";
import { ScrollThumb } from "../components/ScrollThumb";
import { SECTION_TOOLS_ID } from "../components/SectionTools";
import { WeatherView } from "../widgets/weather/WeatherView";
import { WallpaperView } from "../widgets/wallpaper/WallpaperView";
import { resolveWallpaper } from "../widgets/wallpaper/wallpaperRules";
import { EndOfDayDialog } from "../work/endOfDay/EndOfDayDialog";
import { LogsView } from "../work/logs/LogsView";
import { PlanView } from "../work/PlanView";
import { ProjectsView } from "../work/ProjectsView";
import { StatsView } from "../work/stats/StatsView";
import { quoteOfDay } from "../companion/focus/quotes";
import { AboutPage, AboutVersionChip } from "./AboutPage";
import { Dashboard } from "./dashboard/Dashboard";
import { DASHBOARD_FOOTER_ID } from "./dashboard/DashboardFooter";
import { Header } from "./Header";
import { HelpPage } from "./HelpPage";
import { revealKey, type Reveal } from "./reveal";
import { SearchPanel } from "./search/SearchPanel";
import type { SearchTarget } from "./search/searchRules";
import { SettingsView } from "./settings/SettingsView";
import { UPDATE_TEXTS } from "./update/updateRules";
import { SECTIONS, sectionSubtitle, type SectionKey } from "./sections";
import { Sidebar } from "./Sidebar";

export interface UpdateOffer {
  version: string;
  forced: boolean;
  /** The system's package manager installs it: the banner says so instead of offering the download. */
  managed?: boolean;
}

export interface ShellFrameProps {
  state: AppState;
  active: SectionKey;
  signedIn: boolean;
  /** Whether the desktop pet and card windows exist (the desktop program, not serve mode). */
  hostPresent: boolean;
  quickNoteOpen: boolean;
  endOfDayOpen: boolean;
  banners: ReactNode[];
  update: UpdateOffer | null;
  onSelect: (key: SectionKey) => void;
  onQuickNote: (open: boolean) => void;
  onClockIn: () => void;
  onEndOfDay: (open: boolean) => void;
  onUpdateLater: () => void;
  onUpdateGo: () => void;
  /** The search panel (Ctrl+F, the header's 搜索). */
  searchOpen?: boolean;
  onSearch?: (open: boolean) => void;
  onFound?: (target: SearchTarget) => void;
  /** An item found by the search, to be opened by the section it lives in. */
  reveal?: Reveal | null;
  /** A jotted note the quick note shows among its recent ones (one found by the search). */
  quickNoteShown?: string | null;
  /** The undo toast: among the banners, or above an open dialog (a deletion made inside one). */
  toast?: ReactNode;
  /** The header's 撤销 button; without it the header has none. */
  undo?: { hint: string | null; undo: () => void };
}

// The calendar carries the lunar library, the largest piece of the UI: it loads on first use.
const CalendarView = lazy(() => import("../widgets/calendar/CalendarView").then((m) => ({ default: m.CalendarView })));

/** The about page's quote of the day, changing with the date. */
function About({ petColor }: { petColor: PetColor }) {
  const today = useToday();
  return <AboutPage petColor={petColor} quote={quoteOfDay(parseDateKey(today))} />;
}

/** The calendar with its line that plans a task for the chosen day. */
function PlanCalendar({ state }: { state: AppState }) {
  const store = useStore();
  return <CalendarView state={state} onAddTask={(title, planDate) => store.ops.addTask({ title, planDate })} />;
}

function SectionBody({ active, state, reveal, onSelect, onEndOfDay }: {
  active: SectionKey;
  state: AppState;
  reveal: Reveal | null;
  onSelect: (key: SectionKey) => void;
  onEndOfDay: () => void;
}) {
  const found = reveal?.target;
  const key = revealKey(reveal);
  if (active === "plan") return <PlanView key={key} state={state} open={found?.kind === "task" ? found.id : undefined} />;
  if (active === "projects") return <ProjectsView state={state} />;
  if (active === "about") return <About petColor={state.settings.petColor} />;
  if (active === "help") return <HelpPage />;
  if (active === "settings") return <SettingsView />;
  if (active === "my") return <AccountView />;
  if (active === "wallpaper") return <WallpaperView />;
  if (active === "sticky") return <StickyPage key={key} open={found?.kind === "sticky" ? found : undefined} />;
  if (active === "remind") return <RemindView />;
  if (active === "dashboard") return <Dashboard state={state} onSelect={onSelect} onEndOfDay={onEndOfDay} />;
  if (active === "stats") return <StatsView state={state} />;
  if (active === "weather") return <WeatherView city={state.settings} onOpenSettings={() => onSelect("settings")} onOpenDashboard={() => onSelect("dashboard")} />;
  if (active === "logs") return <LogsView key={key} open={found?.kind === "log" || found?.kind === "week" ? found : undefined} />;
  if (active === "calendar") return <Suspense fallback={<div className="section-body" />}><PlanCalendar state={state} /></Suspense>;
  return <div className="section-body" data-testid={`section.${active}.body`} />;
}

export function ShellFrame(p: ShellFrameProps) {
  const section = SECTIONS.find((s) => s.key === p.active) ?? SECTIONS[0];
  const wallpaper = resolveWallpaper(p.state.settings.wallpaper);
  const showInWindowPet = inWindowPetShown(p.state.settings, p.hostPresent);
  const dialogOpen = p.endOfDayOpen || p.quickNoteOpen || (!!p.searchOpen && !!p.onFound);
  const sidebar = useRef<HTMLElement>(null);
  const content = useRef<HTMLElement>(null);
  // What stands at the bottom of the main column (the banners' shelf and the footer): the pet
  // in its corner stands on it. See components/floatLayout.ts for the whole rule.
  const [bottomRef, bottom] = useHeight<HTMLDivElement>();
  const reserve = { "--corner-reserve": `${showInWindowPet ? CORNER_PET_RESERVE : 0}px` } as CSSProperties;
  return (
    <div className={wallpaper ? "app with-wallpaper" : "app"} data-testid="shell">
      {wallpaper && <div className="wallpaper" data-testid="shell.wallpaper" style={{ backgroundImage: `url("${wallpaper}")` }} />}
      <Sidebar active={p.active} onSelect={p.onSelect} petColor={p.state.settings.petColor} signedIn={p.signedIn} scrollRef={sidebar} />
      <ScrollThumb target={sidebar} testId="sidebar.thumb" />
      <div className="main-column" style={reserve}>
        <Header state={p.state} onQuickNote={() => p.onQuickNote(true)} onClockIn={p.onClockIn} onSearch={p.onSearch && (() => p.onSearch?.(true))} undo={p.undo} />
        <main className="content" ref={content} data-testid={`section.${section.key}`}>
          <div className="section-head">
            <h1 data-testid="section.title">{section.title}</h1>
            <p data-testid="section.subtitle">{sectionSubtitle(section, p.state.settings)}</p>
            {section.key === "about" && <AboutVersionChip />}
            <div className="section-tools" id={SECTION_TOOLS_ID} />
          </div>
          <SectionBody active={section.key} state={p.state} reveal={p.reveal ?? null} onSelect={p.onSelect} onEndOfDay={() => p.onEndOfDay(true)} />
        </main>
        <ScrollThumb target={content} testId="content.thumb" />
        <div className="main-bottom" ref={bottomRef}>
          {/* The corner shelf: banners take their own room here rather than lie over the content. */}
          <div className="corner-shelf" data-testid="layer.banners">
            {!dialogOpen && p.toast}
            {p.banners}
            {p.update && (
              <div className="update-banner card" data-testid="layer.update">
                <strong style={{ display: "flex", alignItems: "center", gap: 6 }}><Icon name="refresh" />有新版本 v{p.update.version}</strong>
                <div className="muted">{p.update.managed ? UPDATE_TEXTS.managed : p.update.forced ? "这个版本建议尽快更新。" : UPDATE_TEXTS.banner}</div>
                <div className="actions">
                  <button type="button" className="btn btn-primary" onClick={p.onUpdateGo}>去更新</button>
                  <button type="button" className="btn btn-quiet" onClick={p.onUpdateLater}>以后再说</button>
                </div>
              </div>
            )}
          </div>
          {section.key === "dashboard" && <footer className="footer" id={DASHBOARD_FOOTER_ID} data-testid="dashboard.footer" />}
        </div>
      </div>

      <div className="dialog-slot" data-testid="layer.dialogs">
        {/* The quick note comes last: opened over the end-of-day dialog, it is drawn above it. */}
        {p.endOfDayOpen && <EndOfDayDialog onClose={() => p.onEndOfDay(false)} />}
        {p.quickNoteOpen && <QuickNote shown={p.quickNoteShown ?? null} onClose={() => p.onQuickNote(false)} />}
        {p.searchOpen && p.onFound && <SearchPanel state={p.state} onOpen={p.onFound} onClose={() => p.onSearch?.(false)} />}
        {dialogOpen && p.toast && <div className="dialog-toast">{p.toast}</div>}
      </div>
      {showInWindowPet && (
        <div className="pet-slot" data-testid="layer.pet">
          <InWindowPet
            settings={p.state.settings}
            bottom={bottom}
            layoutKey={section.key}
            onOpenSettings={() => {
              p.onQuickNote(false);
              p.onSelect("settings");
            }}
          />
        </div>
      )}
    </div>
  );
}
