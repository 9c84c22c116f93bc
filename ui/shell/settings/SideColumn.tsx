/** The settings view's right column: pay conversion, the data summary, plans and the update card. */

import type { AppState } from "../../state/document";
import { UpdateCard } from "../update/UpdateCard";
import { dataSummary, NEXT_UP, payConversion } from "./settingsRules";

function Pairs({ rows, testId }: { rows: [string, string][]; testId: string }) {
  return (
    <dl className="set-pairs" data-testid={testId}>
      {rows.map(([k, v]) => (
        <div key={k}>
          <dt>{k}</dt>
          <dd>{v}</dd>
        </div>
      ))}
    </dl>
  );
}

export function SideColumn({ state }: { state: AppState }) {
  const pay = payConversion(state.settings);
  return (
    <aside className="set-side">
      <section className="card set-card" aria-label="换算结果">
        <h3 className="set-title">换算结果</h3>
        <Pairs rows={pay.rows} testId="settings.pay" />
        <p className="set-note">{pay.note}</p>
      </section>
      <section className="card set-card" aria-label="当前数据">
        <h3 className="set-title">当前数据</h3>
        <Pairs rows={dataSummary(state)} testId="settings.summary" />
      </section>
      <section className="card set-card" aria-label="下一步想做的">
        <h3 className="set-title">下一步想做的</h3>
        <ul className="set-list">
          {NEXT_UP.map((line) => <li key={line}>{line}</li>)}
        </ul>
      </section>
      <UpdateCard />
    </aside>
  );
}
