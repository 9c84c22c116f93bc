/** The main window's banner for a save that did not reach the database, in the reminder banners' style. */

import { useState } from "react";
import { Icon } from "../components/icons";
import { saveProblemText, useSaveProblem } from "./saveProblem";
import "../companion/banners.css";

export function SaveProblemBanner() {
  const { problem, retry } = useSaveProblem();
  const [busy, setBusy] = useState(false);
  if (!problem) return null;
  const t = saveProblemText(problem);
  const again = () => {
    setBusy(true);
    void retry().finally(() => setBusy(false));
  };
  return (
    <div className="reminder-banner card save" role="alert" data-testid="banner.save">
      <span className="reminder-bell"><Icon name="refresh" size={15} /></span>
      <div className="reminder-body">
        <strong>{t.title}</strong>
        <div className="reminder-text">{t.text}</div>
        {t.detail && <div className="reminder-detail" title={t.detail}>{t.detail}</div>}
        <div className="reminder-actions">
          <button type="button" className="btn btn-primary" onClick={again} disabled={busy} data-testid="banner.save.retry">再试一次</button>
        </div>
      </div>
    </div>
  );
}
