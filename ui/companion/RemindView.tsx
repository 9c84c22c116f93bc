/** 提醒: today's counters, the water, stand-up and clock reminders, and a word from zi. */

import { useCallback, useEffect, useRef, useState } from "react";
import { PetFigure } from "../components/PetFigure";
import { useAppState, useStore } from "../components/useStore";
import { dateKey } from "../state/dates";
import type { Settings } from "../state/document";
import { IntervalField } from "./IntervalField";
import { acknowledge, DAILY_GOAL, readRecord, updateRecord, type ReminderKind, type ReminderRecord } from "./reminderRecord";
import { clockStatus, CONFIRM_MS, goalPercent, hoursStatus, lastAndNext, QUIET_HOURS, REREAD_MS, STAND_PRESETS, timeOrDash, WATER_PRESETS, workHoursLine } from "./remindRules";
import { Toggle } from "./Toggle";
import { localStore } from "./localStore";
import "./remind.css";

function Tile({ label, count, unit, testId }: { label: string; count: number; unit: string; testId: string }) {
  return (
    <div className="tile remind-tile" data-testid={testId}>
      <span className="muted">{label}</span>
      <div className="remind-count"><b>{count}</b>/ {DAILY_GOAL} {unit}</div>
      <div className="remind-bar"><span style={{ width: `${goalPercent(count)}%` }} /></div>
    </div>
  );
}

interface IntervalCardProps {
  kind: ReminderKind;
  settings: Settings;
  record: ReminderRecord;
  onSettings: (s: Partial<Settings>) => void;
  onAck: () => void;
}

const CARDS = {
  water: { title: "喝水提醒", line: "隔一段时间喊你一杯，别等渴了才想起来", on: "waterRemindOn", every: "waterEveryMin", min: 5, presets: WATER_PRESETS, ack: "我刚喝了一杯", footer: "上次喝水：" },
  stand: { title: "久坐提醒", line: "坐太久腰会记账，起来走两步", on: "standRemindOn", every: "standEveryMin", min: 10, presets: STAND_PRESETS, ack: "我刚起来了", footer: "上次起身：" },
} as const;

function IntervalCard({ kind, settings, record, onSettings, onAck }: IntervalCardProps) {
  const c = CARDS[kind];
  const every = settings[c.every];
  const reminded = kind === "water" ? record.lastWaterAt : record.lastStandAt;
  const done = kind === "water" ? record.lastDrankAt : record.lastStoodAt;
  return (
    <section className="card remind-card" data-testid={`remind.${kind}`}>
      <div className="remind-card-head">
        <div><h3>{c.title}</h3><p className="muted">{c.line}</p></div>
        <Toggle on={settings[c.on]} onChange={(on) => onSettings({ [c.on]: on })} onText="提醒中" offText="没提醒" label={c.title} testId={`remind.${kind}.switch`} />
      </div>
      <div className="remind-interval">
        <span>间隔</span>
        <IntervalField value={every} min={c.min} max={240} label={`${c.title}间隔`} onChange={(v) => onSettings({ [c.every]: v })} testId={`remind.${kind}.every`} />
        <span>分钟</span>
        {c.presets.map((p) => (
          <button key={p} type="button" className={p === every ? "preset chosen" : "preset"} onClick={() => onSettings({ [c.every]: p })}>{p}</button>
        ))}
      </div>
      <button type="button" className="btn btn-mint" onClick={onAck} data-testid={`remind.${kind}.ack`}>{c.ack}</button>
      <div className="remind-foot muted" data-testid={`remind.${kind}.foot`}>{lastAndNext(c.footer, done, reminded, every, settings, Date.now())}</div>
    </section>
  );
}

function HourSelect({ value, label, onChange, testId }: { value: number; label: string; onChange: (h: number) => void; testId: string }) {
  return (
    <select className="hour-select" value={value} aria-label={label} onChange={(e) => onChange(Number(e.target.value))} data-testid={testId}>
      {QUIET_HOURS.map((h) => <option key={h} value={h}>{h}:00</option>)}
    </select>
  );
}

/** 提醒时段: the working-hours rule and the 勿扰 range of water and stand-up reminders. */
function HoursCard({ settings, onSettings }: { settings: Settings; onSettings: (s: Partial<Settings>) => void }) {
  return (
    <section className="card remind-card" data-testid="remind.hours">
      <div className="remind-card-head">
        <div><h3>提醒时段</h3><p className="muted">喝水和起身只在该提醒的时候提醒</p></div>
        <span className="remind-hours-now" data-testid="remind.hours.now">{hoursStatus(settings, Date.now())}</span>
      </div>
      <div className="remind-pair">
        <div className="tile remind-clock-tile">
          <div className="remind-card-head"><strong>只在上班时间</strong>
            <Toggle on={settings.remindWorkHoursOnly} onChange={(on) => onSettings({ remindWorkHoursOnly: on })} onText="开" offText="关" label="只在上班时间提醒" testId="remind.workHours.switch" />
          </div>
          <div className="muted">{workHoursLine(settings)}</div>
        </div>
        <div className="tile remind-clock-tile">
          <div className="remind-card-head"><strong>勿扰</strong>
            <Toggle on={settings.quietHoursOn} onChange={(on) => onSettings({ quietHoursOn: on })} onText="开" offText="关" label="勿扰" testId="remind.quiet.switch" />
          </div>
          <div className="remind-interval">
            <span>从</span>
            <HourSelect value={settings.quietFromHour} label="勿扰开始" onChange={(h) => onSettings({ quietFromHour: h })} testId="remind.quiet.from" />
            <span>到</span>
            <HourSelect value={settings.quietToHour} label="勿扰结束" onChange={(h) => onSettings({ quietToHour: h })} testId="remind.quiet.to" />
          </div>
          <div className="muted">这段时间不提醒喝水和起身，可以跨过午夜；打卡提醒照常。</div>
        </div>
      </div>
    </section>
  );
}

export function RemindView() {
  const store = useStore();
  const state = useAppState();
  const settings = state.settings;
  const storage = localStore();
  const [record, setRecord] = useState(() => readRecord(storage, Date.now()));
  const [confirm, setConfirm] = useState<string | null>(null);
  const confirmTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const reread = useCallback(() => setRecord(readRecord(storage, Date.now())), [storage]);

  useEffect(() => {
    const id = setInterval(reread, REREAD_MS);
    return () => {
      clearInterval(id);
      clearTimeout(confirmTimer.current);
    };
  }, [reread]);

  const say = (text: string) => {
    setConfirm(text);
    clearTimeout(confirmTimer.current);
    confirmTimer.current = setTimeout(() => setConfirm(null), CONFIRM_MS);
  };
  const ack = (kind: ReminderKind) => {
    const now = Date.now();
    const next = updateRecord(storage, now, (r) => acknowledge(r, kind, now));
    setRecord(next);
    say(kind === "water" ? `记下了，今天第 ${next.waterCount} 杯水` : "起来动过了，腰说谢谢");
  };
  const today = dateKey(Date.now());
  const clock = clockStatus(state.logs[today]);
  const day = state.logs[today];
  const onSettings = (s: Partial<Settings>) => store.ops.updateSettings(s);

  return (
    <div className="section-body remind-view" data-testid="remind">
      {confirm && <div className="remind-confirm" role="status" data-testid="remind.confirm">{confirm}</div>}
      <div className="tiles">
        <Tile label="今天喝水" count={record.waterCount} unit="杯" testId="remind.tile.water" />
        <Tile label="今天起身" count={record.standCount} unit="次" testId="remind.tile.stand" />
        <div className="tile remind-tile" data-testid="remind.tile.clock">
          <span className="muted">今天打卡</span>
          <div>上班 {timeOrDash(day?.clockIn)}</div>
          <div>下班 {timeOrDash(day?.clockOut)}</div>
        </div>
      </div>
      <div className="remind-pair">
        <IntervalCard kind="water" settings={settings} record={record} onSettings={onSettings} onAck={() => ack("water")} />
        <IntervalCard kind="stand" settings={settings} record={record} onSettings={onSettings} onAck={() => ack("stand")} />
      </div>
      <HoursCard settings={settings} onSettings={onSettings} />
      <section className="card remind-card" data-testid="remind.clock">
        <h3>上下班打卡提醒</h3>
        <p className="muted">到 {settings.workStartHour}:00 没打卡、到 {settings.workEndHour}:00 没收工，各提醒一次</p>
        <div className="remind-pair">
          <div className="tile remind-clock-tile">
            <div className="remind-card-head"><strong>上班提醒</strong>
              <Toggle on={settings.clockInRemind} onChange={(on) => onSettings({ clockInRemind: on })} onText="开" offText="关" label="上班提醒" testId="remind.in.switch" />
            </div>
            <div>状态：{clock.inText}</div>
            {!clock.clockedIn && (
              <button type="button" className="btn btn-primary" onClick={() => { store.ops.clockIn(today); say("上班卡打好了"); }}>现在打卡</button>
            )}
          </div>
          <div className="tile remind-clock-tile">
            <div className="remind-card-head"><strong>下班提醒</strong>
              <Toggle on={settings.clockOutRemind} onChange={(on) => onSettings({ clockOutRemind: on })} onText="开" offText="关" label="下班提醒" testId="remind.out.switch" />
            </div>
            <div>状态：{clock.outText}</div>
            {!clock.clockedOut && (
              <button type="button" className="btn btn-ghost" onClick={() => { store.ops.clockOut(today); say("收工了，早点回家"); }}>现在就收工</button>
            )}
          </div>
        </div>
        <div className="remind-foot muted">时间在「设置 · 作息」里改。提醒一天只弹一次，不会缠着你。</div>
      </section>
      <section className="card remind-note">
        <PetFigure size={56} mood="idle" color={settings.petColor} />
        <p>
          桌宠zi开着的时候，它会在屏幕角落开口提醒你；桌宠收起了，就只在主窗口里弹提示。
          <span className="muted">想让它闭嘴又不关掉，点它气泡里的「10 分钟后」。</span>
        </p>
      </section>
    </div>
  );
}
