import type { FormEvent } from "react";
import { Icon } from "../components/icons";
import type { FormMode, Message } from "./accountView";
import { MessageLine } from "./MessageLine";

export interface SignedOutProps {
  mode: FormMode;
  phone: string;
  password: string;
  nickname: string;
  busy: boolean;
  message: Message | null;
  onMode: (mode: FormMode) => void;
  onPhone: (v: string) => void;
  onPassword: (v: string) => void;
  onNickname: (v: string) => void;
  onSubmit: () => void;
}

const MODES: { key: FormMode; label: string }[] = [
  { key: "login", label: "登录" },
  { key: "register", label: "注册" },
];

export function SignedOutCard(p: SignedOutProps) {
  const submit = (e: FormEvent) => {
    e.preventDefault();
    p.onSubmit();
  };
  return (
    <div className="card account-card account-signed-out" data-testid="account.signedOut">
      <div className="account-heart"><Icon name="heart" size={26} /></div>
      <h2 className="account-title">登录账号，开启三端同步</h2>
      <p className="muted account-lead">登录后每一条改动都会同步到后台，手机和小程序也能看到</p>
      <div className="account-modes">
        {MODES.map((m) => (
          <button
            key={m.key}
            type="button"
            className={p.mode === m.key ? "account-mode chosen" : "account-mode"}
            aria-pressed={p.mode === m.key}
            onClick={() => p.onMode(m.key)}
            data-testid={`account.mode.${m.key}`}
          >
            {m.label}
          </button>
        ))}
      </div>
      <form className="account-form" onSubmit={submit}>
        <input className="account-input" placeholder="手机号" inputMode="numeric" autoComplete="tel" value={p.phone} onChange={(e) => p.onPhone(e.target.value)} data-testid="account.phone" />
        <input className="account-input" placeholder="密码（至少 6 位）" type="password" autoComplete={p.mode === "login" ? "current-password" : "new-password"} value={p.password} onChange={(e) => p.onPassword(e.target.value)} data-testid="account.password" />
        {p.mode === "register" && (
          <input className="account-input" placeholder="昵称（可以不填）" autoComplete="nickname" value={p.nickname} onChange={(e) => p.onNickname(e.target.value)} data-testid="account.nickname" />
        )}
        <button type="submit" className="btn btn-primary account-submit" disabled={p.busy} data-testid="account.submit">
          {p.busy ? "处理中…" : p.mode === "login" ? "登录" : "注册"}
        </button>
      </form>
      <MessageLine message={p.message} />
    </div>
  );
}
