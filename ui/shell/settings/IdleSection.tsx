/** Idle detection: off by default; while on, time away from the keyboard and mouse shows as 空闲. */

import type { Settings } from "../../state/document";
import { IDLE_AFTER_CHOICES } from "../../work/idleDetection";
import { SettingsCard, Switch } from "./parts";

export function IdleSection({ settings: s, update }: { settings: Settings; update: (changes: Partial<Settings>) => void }) {
  return (
    <SettingsCard title="离开电脑" id="idle">
      <Switch
        on={s.idleDetect}
        label={s.idleDetect ? "空闲检测 · 已开启" : "空闲检测 · 已关闭"}
        onToggle={() => update({ idleDetect: !s.idleDetect })}
        testId="settings.idleDetect"
      />
      <div className="set-row set-idle">
        <span className="set-label">离开多久算空闲</span>
        <div className="set-presets" role="group" aria-label="离开多久算空闲">
          {IDLE_AFTER_CHOICES.map((m) => (
            <button
              type="button"
              key={m}
              className={m === s.idleAfterMin ? "btn btn-mint" : "btn btn-ghost"}
              aria-pressed={m === s.idleAfterMin}
              disabled={!s.idleDetect}
              onClick={() => update({ idleAfterMin: m })}
              data-testid={`settings.idleAfter.${m}`}
            >
              {m} 分钟
            </button>
          ))}
        </div>
      </div>
      <p className="set-note">开着时，这么久没碰键盘和鼠标（或锁了屏），时间轴就记成「空闲」，一动就接着记。</p>
      <p className="set-note">空闲只算进总时长，不算进深度和沟通。</p>
    </SettingsCard>
  );
}
