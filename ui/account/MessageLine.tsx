import type { Message } from "./accountView";

/** The view's one message line: brand colours for success, the danger colours for failure. */
export function MessageLine({ message }: { message: Message | null }) {
  if (!message) return null;
  return (
    <div className={message.ok ? "account-message ok" : "account-message failed"} role={message.ok ? "status" : "alert"} data-testid="account.message">
      {message.text}
    </div>
  );
}
