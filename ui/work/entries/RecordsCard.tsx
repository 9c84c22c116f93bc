/** 时间记录: the day's sessions and sampled runs, each opened in place to be corrected; 补一段 adds one. */

import { useMemo, useState } from "react";
import { ChipChoices } from "../../components/ChipChoices";
import { useClockValue } from "../../components/useClock";
import type { AppState } from "../../state/document";
import type { CountedSlice } from "../../state/sliceEdits";
import type { StoreOps } from "../../state/store";
import { recordRows, recordTotals, type RecordRow } from "./entryRows";
import { SampledEditor, SessionEditor } from "./RecordEditors";
import "../work.css";
import "./records.css";

type Filter = "all" | "timed" | "sampled";

const FILTERS: readonly { key: Filter; label: string }[] = [
  { key: "all", label: "全部" },
  { key: "timed", label: "计时" },
  { key: "sampled", label: "采集" },
];

const shown = (row: RecordRow, filter: Filter) => filter === "all" || (filter === "sampled") === (row.kind === "sampled");

const minuteOf = (now: number) => now - (now % 60_000);

export interface RecordsCardProps {
  state: AppState;
  ops: StoreOps;
  day: string;
  /** The day's slices as counted, deleted pieces included. */
  counted: readonly CountedSlice[];
}

function Row({ row, open, onOpen }: { row: RecordRow; open: boolean; onOpen: () => void }) {
  const editable = row.kind !== "running";
  return (
    <button
      type="button"
      className={`record-row ${row.kind}${row.kind === "sampled" && row.deleted ? " deleted" : ""}${open ? " open" : ""}`}
      onClick={editable ? onOpen : undefined}
      disabled={!editable}
      aria-expanded={editable ? open : undefined}
      title={row.kind === "sampled" ? row.titles : undefined}
      data-testid="records.row"
      data-kind={row.kind}
    >
      <span className="record-span">{row.span}</span>
      <span className={`record-source ${row.kind}`}>{row.source}</span>
      <span className="record-what"><span className="dot" style={{ background: row.color }} />{row.what}</span>
      <span className="record-detail">{row.detail}{row.kind === "sampled" && row.edited && <em>已改</em>}</span>
      <span className="record-duration" data-testid="records.duration">{row.duration}</span>
    </button>
  );
}

export function RecordsCard({ state, ops, day, counted }: RecordsCardProps) {
  const now = useClockValue(minuteOf);
  const [filter, setFilter] = useState<Filter>("all");
  // The row being corrected (its key), "new" for 补一段, or none.
  const [open, setOpen] = useState<string | null>(null);
  const rows = useMemo(() => recordRows(state, day, counted, now), [state, day, counted, now]);
  const totals = recordTotals(rows);
  const close = () => setOpen(null);
  const list = rows.filter((r) => shown(r, filter));

  return (
    <section className="card records work" data-testid="records">
      <div className="card-head">
        <h3>时间记录</h3>
        <span className="hint">计时、补记和自动采集的，点一行就能改</span>
        <span className="grow" />
        <span className="records-total" data-testid="records.timed">{totals.timed}</span>
        <span className="records-total" data-testid="records.sampled">{totals.sampled}</span>
      </div>
      <div className="records-tools">
        <ChipChoices choices={FILTERS} chosen={filter} onChoose={setFilter} label="看哪些记录" testId="records.filter" />
        <span className="grow" />
        <button type="button" className="btn btn-mint small" onClick={() => setOpen(open === "new" ? null : "new")} data-testid="records.add">＋ 补一段</button>
      </div>
      {open === "new" && <SessionEditor state={state} ops={ops} day={day} now={now} onClose={close} />}
      {list.length === 0 ? (
        <p className="empty-line" data-testid="records.empty">{filter === "sampled" ? "这天没有采集到活动" : filter === "timed" ? "这天没有计时，漏记了就补一段" : "这天还没有时间记录，漏记了就补一段"}</p>
      ) : (
        <ol className="records-rows">
          {list.map((row) => (
            <li key={row.key}>
              <Row row={row} open={open === row.key} onOpen={() => setOpen(open === row.key ? null : row.key)} />
              {open === row.key && row.kind === "session" && <SessionEditor state={state} ops={ops} day={day} now={now} entry={row.entry} onClose={close} />}
              {open === row.key && row.kind === "sampled" && <SampledEditor state={state} ops={ops} day={day} row={row} onClose={close} />}
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
