import { Icon } from "../components/icons";
import { BANNER_ACTION, type Banner } from "./banners";
import "./banners.css";

export function ReminderBanner({ banner, onAct, onDismiss }: { banner: Banner; onAct: () => void; onDismiss: () => void }) {
  return (
    <div className={`reminder-banner card ${banner.kind}`} role="alert" data-testid={`banner.${banner.kind}`}>
      <span className="reminder-bell"><Icon name="bell" size={15} /></span>
      <div className="reminder-body">
        <strong>{banner.title}</strong>
        <div className="reminder-text">{banner.text}</div>
        <div className="reminder-actions">
          <button type="button" className="btn btn-primary" onClick={onAct}>{BANNER_ACTION[banner.kind]}</button>
          <button type="button" className="btn btn-quiet" onClick={onDismiss}>知道了</button>
        </div>
      </div>
    </div>
  );
}
