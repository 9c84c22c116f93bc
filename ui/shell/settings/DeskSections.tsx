/** The desktop pet and card windows, and the background picture's status. */

import type { Settings } from "../../state/document";
import { SettingsCard, Switch } from "./parts";
import { SERVE_TEXTS } from "./settingsRules";

type Update = (changes: Partial<Settings>) => void;

export interface DeskProps {
  settings: Settings;
  update: Update;
  hostPresent: boolean;
  /** Serve mode: no desktop windows, the in-window pet stands in for the desktop one. */
  serve?: boolean;
  onDeskPet: () => void;
  onCallPet: () => void;
  onDeskCard: () => void;
  onOpenCard: () => void;
}

export function DeskSections({ settings: s, update, hostPresent, serve = false, onDeskPet, onCallPet, onDeskCard, onOpenCard }: DeskProps) {
  const opacity = Math.round(s.deskCardOpacity * 100);
  return (
    <>
      <SettingsCard title="桌面桌宠" id="deskPet">
        <p>zi会自己跑到电脑桌面右下角，透明底、不挡任务栏，喝水久坐照样提醒。</p>
        <p className="set-note">按住zi就能拖到任意位置，位置下次记住；鼠标移上去点右上角小 × 收走。</p>
        {serve ? (
          // No pet window here: the switch keeps what the desktop program does, and says so.
          <>
            <div className="set-actions">
              <Switch on={s.deskPetEnabled} label={s.deskPetEnabled ? SERVE_TEXTS.deskPetOn : SERVE_TEXTS.deskPetOff} onToggle={onDeskPet} testId="settings.deskPetSwitch" />
              <button type="button" className="btn btn-ghost" disabled title="只在桌面版">现在叫出来</button>
            </div>
            <p className="set-note" data-testid="settings.deskPetServe">{SERVE_TEXTS.deskPet}</p>
          </>
        ) : (
          <>
            <div className="set-actions">
              <Switch on={s.deskPetEnabled} label={s.deskPetEnabled ? "已叫到桌面 · 点我收走" : "叫到桌面 · 已收起"} onToggle={onDeskPet} testId="settings.deskPetSwitch" />
              <button type="button" className="btn btn-ghost" onClick={onCallPet} disabled={!hostPresent}>现在叫出来</button>
            </div>
            <p className="set-note">应用里那只zi会自动让位，不会出现两只</p>
          </>
        )}
      </SettingsCard>

      <SettingsCard title="桌面卡片" id="deskCard">
        <p>开一个小窗口贴在工作桌面上，显示今日计划完成情况和便利签。</p>
        <p className="set-note">窗口能随便拖，位置会记住。</p>
        <div className="set-actions">
          <Switch on={s.deskCardEnabled} label={s.deskCardEnabled ? "已开启 · 点我关闭" : "已关闭 · 点我开启"} onToggle={onDeskCard} testId="settings.deskCardSwitch" />
          <button type="button" className="btn btn-mint" onClick={onOpenCard} data-testid="settings.openCard">打开桌面卡片</button>
          <span className="set-note">关掉直接在卡片右上角点 ×</span>
        </div>
        <div className="set-tiles">
          {(
            [
              ["deskCardShowPlan", "显示今日计划"],
              ["deskCardShowSticky", "显示便利签"],
            ] as const
          ).map(([key, label]) => (
            <button type="button" key={key} className={s[key] ? "set-tile on" : "set-tile"} aria-pressed={s[key]} onClick={() => update({ [key]: !s[key] })}>
              <span className="set-tile-mark" aria-hidden="true">{s[key] ? "✓" : ""}</span>
              {label}
            </button>
          ))}
        </div>
        <label className="set-field set-range">
          <span className="set-label">卡片不透明度 · {opacity}%</span>
          <input
            type="range"
            min={0.5}
            max={1}
            step={0.05}
            value={s.deskCardOpacity}
            onChange={(e) => update({ deskCardOpacity: Number(e.target.value) })}
            data-testid="settings.deskCardOpacity"
          />
        </label>
        <p className="set-note">{serve ? "服务模式下卡片在浏览器里另开一个小窗口。" : "桌面卡片暂时是一个单独的小窗口，跟主窗口分开开关。"}</p>
      </SettingsCard>

      <SettingsCard title="背景壁纸" id="wallpaper">
        <div className="set-actions">
          <span className={s.wallpaper ? "chip" : "chip chip-quiet"} data-testid="settings.wallpaperStatus">{s.wallpaper ? "已设置" : "默认晨光"}</span>
          {s.wallpaper && (
            <button type="button" className="btn btn-ghost" onClick={() => update({ wallpaper: null })}>恢复默认背景</button>
          )}
        </div>
        <p>在左侧「壁纸」页挑一张：嘴替、发财、准时下班这些打工人壁纸，都能一键铺到软件背景，也能换成电脑桌面壁纸。</p>
      </SettingsCard>
    </>
  );
}
