/** The in-window pet, start-at-login and the way the program closes. */

import { PetFigure } from "../../components/PetFigure";
import type { Settings } from "../../state/document";
import { NumberInput, SettingsCard, Switch } from "./parts";
import { closeTexts, MOOD_ROW, PET_COLORS } from "./settingsRules";

type Update = (changes: Partial<Settings>) => void;

export function PetSection({ settings: s, update }: { settings: Settings; update: Update }) {
  return (
    <SettingsCard title="zi · 桌面小伙伴" id="pet">
      <div className="set-pet">
        <div className="set-pet-preview" data-testid="settings.petPreview">
          <PetFigure size={72} mood={s.petEnabled ? "happy" : "sleepy"} color={s.petColor} />
        </div>
        <div className="set-pet-text">
          <p>它会蹲在窗口右下角，到点提醒你喝水、起来活动。</p>
          <p className="set-note">拖着能换位置，点它会说话。</p>
          <div className="set-moods" data-testid="settings.petMoods">
            {MOOD_ROW.map(({ mood, label }) => (
              <span key={mood} title={label}>
                <PetFigure size={28} mood={mood} color={s.petColor} />
              </span>
            ))}
          </div>
        </div>
      </div>
      <Switch
        on={s.petEnabled}
        label={s.petEnabled ? "已在桌面 · 点我收起" : "已被收起 · 点我叫出来"}
        onToggle={() => update({ petEnabled: !s.petEnabled })}
        testId="settings.petEnabled"
      />
      <div className="set-colors" role="group" aria-label="颜色">
        <span className="set-label">颜色</span>
        {PET_COLORS.map((c) => (
          <button
            type="button"
            key={c.value}
            className={`set-color set-color-${c.value}${s.petColor === c.value ? " on" : ""}`}
            aria-pressed={s.petColor === c.value}
            onClick={() => update({ petColor: c.value })}
          >
            <span className="set-color-dot" aria-hidden="true" />
            {c.label}
          </button>
        ))}
      </div>
      <div className="set-row">
        <NumberInput field="waterEveryMin" value={s.waterEveryMin} onChange={(n) => update({ waterEveryMin: n })} />
        <NumberInput field="standEveryMin" value={s.standEveryMin} onChange={(n) => update({ standEveryMin: n })} />
      </div>
      <p className="set-note">开关、今日杯数、上下班打卡提醒都在左边的「提醒」页。</p>
    </SettingsCard>
  );
}

export interface StartupProps {
  hostPresent: boolean;
  /** Serve mode: the page is a browser tab of the host, without desktop windows. */
  serve?: boolean;
  /** Whether a tray shows the icon; null when the host cannot tell. */
  tray: boolean | null;
  autostart: boolean;
  onAutostart: () => void;
  onHide: () => void;
  onQuit: () => void;
}

export function StartupSection(p: StartupProps) {
  const t = closeTexts(p.hostPresent, p.tray, p.serve);
  return (
    <SettingsCard title="开机自启与关闭方式" id="startup">
      <Switch on={p.autostart} label={p.autostart ? "开机自启 · 已开启" : "开机自启 · 已关闭"} onToggle={p.onAutostart} testId="settings.autostart" />
      <p>{t.close}</p>
      <p className="set-note">{t.quit}</p>
      <p className="set-status" data-testid="settings.hostStatus">{t.status}</p>
      <div className="set-actions">
        {t.tryIt !== null && <button type="button" className="btn btn-ghost" onClick={p.onHide} disabled={!p.hostPresent}>{t.tryIt}</button>}
        <button type="button" className="btn btn-pink" onClick={p.onQuit} disabled={!p.hostPresent}>彻底退出程序</button>
      </div>
    </SettingsCard>
  );
}
