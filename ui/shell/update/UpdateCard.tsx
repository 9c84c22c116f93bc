/** "版本与更新": the running and newest version, the check, the download and the install. */

import { useEffect, useReducer } from "react";
import { host } from "../../state/host";
import { useSaveFlush } from "../saveFlush";
import { checkForUpdate, downloadUpdate, installUpdate, openUpdateCard, type UpdateHost } from "./updateFlow";
import { INITIAL_UPDATE_STATE, UPDATE_TEXTS, updateCardModel, updateReducer } from "./updateRules";
import "./update.css";

const CARD_ID = "update-card";

/** Scrolls the card into view once the settings view shows it (the update banner leads here). */
export function revealUpdateCard(win: Window = window): void {
  win.requestAnimationFrame(() => win.document.getElementById(CARD_ID)?.scrollIntoView({ block: "start" }));
}

export function UpdateCard({ updateHost }: { updateHost?: UpdateHost }) {
  const h = updateHost ?? host();
  const flush = useSaveFlush();
  const [state, dispatch] = useReducer(updateReducer, INITIAL_UPDATE_STATE);
  const m = updateCardModel(state);

  useEffect(() => openUpdateCard(h, dispatch), [h]);

  const act = (action: "check" | "download" | "install" | null) => {
    if (action === "check") void checkForUpdate(h, dispatch, false);
    else if (action === "download" && state.result) void downloadUpdate(h, dispatch, state.result);
    else if (action === "install") void installUpdate(h, dispatch, state.path, flush, state.current);
  };

  return (
    <section id={CARD_ID} className="card upd-card" aria-label="版本与更新" data-testid="update.card">
      <div className="upd-head">
        <h3 className="set-title">版本与更新</h3>
        <span className={`upd-chip${m.chip.fresh ? " fresh" : ""}${m.chip.failed ? " failed" : ""}`} title={m.chip.title} data-testid="update.chip">
          {m.chip.text}
        </span>
      </div>
      <div className="upd-versions">
        <div>
          <div className="set-label">当前版本</div>
          <strong data-testid="update.current">{m.current}</strong>
        </div>
        <div>
          <div className="set-label">最新版本</div>
          <strong className={m.latest.fresh ? "upd-fresh" : undefined} data-testid="update.latest">{m.latest.text}</strong>
        </div>
      </div>
      {m.packageLine && <div className="upd-package" data-testid="update.package">{m.packageLine}</div>}
      {m.notes && <div className="upd-notes" data-testid="update.notes">{m.notes}</div>}
      {m.forced && <div className="upd-forced" data-testid="update.forced">{UPDATE_TEXTS.forced}</div>}
      {m.managed && <div className="upd-notes" data-testid="update.managed">{UPDATE_TEXTS.managed}</div>}
      {m.bar && (
        <div className="upd-progress" data-testid="update.progress">
          <div className="upd-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={m.bar.percent}>
            <div className="upd-bar-fill" style={{ width: `${m.bar.percent}%` }} />
          </div>
          <div className="upd-bar-line" data-testid="update.progressLine">{m.bar.line}</div>
        </div>
      )}
      <div className="set-actions">
        {m.buttons.map((b, i) => (
          <button type="button" key={i} className={b.primary ? "btn btn-primary" : "btn btn-ghost"} disabled={b.disabled} onClick={() => act(b.action)}>
            {b.label}
          </button>
        ))}
      </div>
      {m.message && (
        <div className={m.message.good ? "upd-msg good" : "upd-msg bad"} role="status" data-testid="update.message">{m.message.text}</div>
      )}
      <p className="set-note upd-foot">{UPDATE_TEXTS.footnote}</p>
    </section>
  );
}
