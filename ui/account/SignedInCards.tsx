import type { KeyboardEvent } from "react";
import type { Message } from "./accountView";
import { badgeText, pushButtonText } from "./accountView";
import { MessageLine } from "./MessageLine";
import type { PushProgress } from "./pushAll";
import type { CloudUser } from "./session";

export interface SignedInProps {
  user: CloudUser | null;
  nicknameDraft: string;
  recordCount: number;
  /** How many changes wait to be sent, and when the last sync succeeded. */
  syncLine: string;
  busy: boolean;
  pulling: boolean;
  progress: PushProgress | null;
  message: Message | null;
  onNicknameDraft: (v: string) => void;
  onNicknameDone: () => void;
  onPushAll: () => void;
  onPull: () => void;
  onSignOut: () => void;
}

export function SignedInCards(p: SignedInProps) {
  // Enter ends the edit the way leaving the field does.
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") e.currentTarget.blur();
  };
  const id = p.user?.id;
  return (
    <div className="account-signed-in" data-testid="account.signedIn">
      <div className="card account-card">
        <div className="account-profile">
          <div className="account-badge" data-testid="account.badge">{badgeText(p.user)}</div>
          <div className="account-who">
            <input
              className="account-name"
              aria-label="昵称"
              value={p.nicknameDraft}
              onChange={(e) => p.onNicknameDraft(e.target.value)}
              onBlur={p.onNicknameDone}
              onKeyDown={onKey}
              data-testid="account.name"
            />
            <div className="muted" data-testid="account.phoneLine">{typeof p.user?.phone === "string" ? p.user.phone : ""}</div>
          </div>
        </div>
        <div className="account-boxes">
          <div className="account-box">
            <span className="muted">会员 ID</span>
            <strong data-testid="account.id">{id === undefined || id === null || id === "" ? "-" : String(id)}</strong>
          </div>
          <div className="account-box">
            <span className="muted">云端数据</span>
            <strong data-testid="account.count">{p.recordCount} 条</strong>
          </div>
        </div>
      </div>

      <div className="card account-card">
        <h2 className="account-card-title">数据同步</h2>
        <p className="account-text">平时不用管这里：每一次新增、修改、删除都会立刻发到后台。 只有换电脑、断网期间攒了数据，或者第一次登录时，才需要手动点一下。</p>
        <div className="account-actions">
          <button type="button" className="btn btn-primary" disabled={p.busy} onClick={p.onPushAll} data-testid="account.pushAll">
            {pushButtonText(p.progress)}
          </button>
          <button type="button" className="btn btn-ghost" disabled={p.pulling} onClick={p.onPull} data-testid="account.pull">
            {p.pulling ? "拉取中…" : "从云端更新下来"}
          </button>
        </div>
        <p className="muted account-sync-line" data-testid="account.outbox">{p.syncLine}</p>
        <MessageLine message={p.message} />
      </div>

      <div className="card account-card account-last">
        <span>手机端用同一个手机号登录，就能看到这里的计划和日志。</span>
        <button type="button" className="btn account-sign-out" onClick={p.onSignOut} data-testid="account.signOut">退出登录</button>
      </div>
    </div>
  );
}
