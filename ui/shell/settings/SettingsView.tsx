/** The settings section: every setting takes effect as it changes; there is no save button. */

import { useEffect, useRef, useState } from "react";
import { openDeskCard, switchDeskPet } from "../../companion/deskWindows";
import { localStore } from "../../companion/localStore";
import { useConfirm } from "../../components/useConfirm";
import { useAppState, useStore } from "../../components/useStore";
import type { Settings } from "../../state/document";
import { host } from "../../state/host";
import { WeatherCitySection } from "../../widgets/weather/CityPicker";
import { useSaveFlush } from "../saveFlush";
import { PetSection, StartupSection } from "./CompanionSections";
import { DataSection } from "./DataSection";
import { DeskSections } from "./DeskSections";
import { IdleSection } from "./IdleSection";
import { ProfileSections } from "./ProfileSections";
import { RulesSection } from "./RulesSection";
import {
  CLEAR_QUESTION, DATA_TEXTS, exportBackup, importBackupText, QUIT_QUESTION, quitApp, readAutostart, readBackup, switchAutostart, type ResultLine,
} from "./settingsActions";
import { importQuestion, toggleDeskCard } from "./settingsRules";
import { SideColumn } from "./SideColumn";
import "./settings.css";

function useAlive() {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return alive;
}

export function SettingsView() {
  const store = useStore();
  const state = useAppState();
  const s = state.settings;
  const h = host();
  const flush = useSaveFlush();
  const alive = useAlive();
  const [line, setLine] = useState<ResultLine | null>(null);
  const [autostart, setAutostart] = useState(false);
  const [tray, setTray] = useState<boolean | null>(null);
  const [location, setLocation] = useState("");
  const { ask, dialog } = useConfirm();

  useEffect(() => {
    void readAutostart(h).then((on) => alive.current && setAutostart(on));
    void h.trayShown().then((shown) => alive.current && setTray(shown));
    if (h.present) void h.dataDir().then((dir) => alive.current && setLocation(dir));
  }, [h, alive]);

  const update = (changes: Partial<Settings>) => store.ops.updateSettings(changes);
  const show = (l: ResultLine) => alive.current && setLine(l);
  const send = (command: string) => {
    if (h.present) void h.command(command);
  };

  return (
    <div className="settings" data-testid="settings">
      <div className="set-main">
        <ProfileSections settings={s} update={update} />
        <IdleSection settings={s} update={update} />
        <RulesSection rules={s.activityRules} update={(activityRules) => update({ activityRules })} />
        <PetSection settings={s} update={update} />
        <StartupSection
          hostPresent={h.present}
          serve={h.mode === "serve"}
          tray={tray}
          autostart={autostart}
          onAutostart={() =>
            void switchAutostart(h, !autostart).then(({ on, line: l }) => {
              if (alive.current) setAutostart(on);
              show(l);
            })
          }
          onHide={() => send("hide_main")}
          onQuit={() => {
            void ask(QUIT_QUESTION).then((yes) => {
              if (yes) void quitApp(h, flush);
            });
          }}
        />
        <DeskSections
          settings={s}
          update={update}
          hostPresent={h.present}
          serve={h.mode === "serve"}
          onDeskPet={() => switchDeskPet(!s.deskPetEnabled, h, store.ops)}
          onCallPet={() => send("show_pet_window")}
          onDeskCard={() => {
            const t = toggleDeskCard(s);
            update(t.changes);
            send(t.command);
          }}
          onOpenCard={() => {
            // The desktop program shows its own card window; elsewhere the card opens as a web window.
            openDeskCard(h, window, localStore());
            update({ deskCardEnabled: true });
          }}
        />
        <section className="card set-card" aria-label="天气城市">
          <WeatherCitySection />
        </section>
        <DataSection
          line={line}
          location={location}
          onExport={() => void exportBackup(h, store.state, Date.now()).then(show)}
          onImport={(file) => void readBackup(file).then(async (read) => {
            if ("refused" in read) return show(read.refused);
            // An import replaces everything: the user says yes to what it replaces, and may undo it.
            if (!(await ask(importQuestion(store.state, file.name)))) return;
            show(store.asStep("导入备份", () => importBackupText(read.content, (text) => store.ops.importState(text))));
          })}
          onClear={() => {
            void ask(CLEAR_QUESTION).then((yes) => {
              if (!yes) return;
              store.ops.reset();
              show({ text: DATA_TEXTS.cleared });
            });
          }}
          onOpenFolder={() => void h.openDir(location)}
        />
      </div>
      <SideColumn state={state} />
      {dialog}
    </div>
  );
}
