/** Name, pay, working hours and theme. */

import { useState } from "react";
import type { Settings } from "../../state/document";
import { NumberInput, SettingsCard } from "./parts";
import { SALARY_PRESETS, workHoursChange, type HourKey } from "./settingsRules";

type Update = (changes: Partial<Settings>) => void;

export function ProfileSections({ settings: s, update }: { settings: Settings; update: Update }) {
  // Why the last change of an hour was refused, until an hour is taken.
  const [hoursRefused, setHoursRefused] = useState<string | null>(null);
  const changeHour = (key: HourKey, hour: number) => {
    const outcome = workHoursChange(s, key, hour);
    if ("refused" in outcome) {
      setHoursRefused(outcome.refused);
      return;
    }
    setHoursRefused(null);
    update(outcome.changes);
  };
  return (
    <>
      <SettingsCard title="怎么称呼你" id="name">
        <label className="set-field set-wide">
          <span className="set-label">称呼（工作台问候语用）</span>
          <input
            type="text"
            maxLength={12}
            value={s.ownerName}
            placeholder="比如：禾苗 / 王姐 / 老板"
            onChange={(e) => update({ ownerName: e.target.value })}
            data-testid="settings.ownerName"
          />
        </label>
        <p className="set-note">留空就只说「早上好」，不带名字。</p>
        <p className="set-note">给别人用时，让每个人填自己的。</p>
      </SettingsCard>

      <SettingsCard title="我的身价" id="salary">
        <div className="set-row">
          <NumberInput field="monthlySalary" value={s.monthlySalary} onChange={(n) => update({ monthlySalary: n })} selectOnFocus />
          <div className="set-presets" role="group" aria-label="月薪预设">
            {SALARY_PRESETS.map((p) => (
              <button
                type="button"
                key={p.value}
                className={p.value === s.monthlySalary ? "btn btn-mint" : "btn btn-ghost"}
                aria-pressed={p.value === s.monthlySalary}
                onClick={() => update({ monthlySalary: p.value })}
              >
                {p.label}
              </button>
            ))}
          </div>
        </div>
        <NumberInput field="workDaysPerMonth" value={s.workDaysPerMonth} onChange={(n) => update({ workDaysPerMonth: n })} />
      </SettingsCard>

      <SettingsCard title="作息" id="hours">
        <div className="set-row">
          <NumberInput field="workStartHour" value={s.workStartHour} onChange={(n) => changeHour("workStartHour", n)} />
          <NumberInput field="workEndHour" value={s.workEndHour} onChange={(n) => changeHour("workEndHour", n)} />
        </div>
        {hoursRefused && <p className="set-refused" role="alert" data-testid="settings.hoursRefused">{hoursRefused}</p>}
        <p className="set-note">计数器只在上班到下班之间累加，到点封顶；周末不计入本周累计。</p>
      </SettingsCard>

      <SettingsCard title="外观" id="theme">
        <div className="set-choices" role="group" aria-label="主题">
          {(
            [
              ["light", "浅色 · 晨光"],
              ["dark", "深色 · 林夜"],
            ] as const
          ).map(([value, label]) => (
            <button
              type="button"
              key={value}
              className={s.theme === value ? "set-choice on" : "set-choice"}
              aria-pressed={s.theme === value}
              onClick={() => update({ theme: value })}
            >
              {label}
            </button>
          ))}
        </div>
      </SettingsCard>
    </>
  );
}
