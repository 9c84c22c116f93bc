import type { TaskStatus } from "../state/document";

/** A task's status as a small round mark: empty, half, arrow or tick. */
export function StatusMark({ status, size = 10 }: { status: TaskStatus; size?: number }) {
  return (
    <svg className={`status-mark ${status}`} width={size} height={size} viewBox="0 0 10 10" aria-hidden="true">
      <circle cx="5" cy="5" r="4.2" fill={status === "done" ? "currentColor" : "none"} stroke="currentColor" strokeWidth="1.2" />
      {status === "doing" && <path d="M5 .8a4.2 4.2 0 0 1 0 8.4z" fill="currentColor" />}
      {status === "postponed" && <path d="M3.4 5h3.4M5.4 3.6 6.8 5 5.4 6.4" fill="none" stroke="currentColor" strokeWidth="1.1" strokeLinecap="round" />}
      {status === "done" && <path d="M3 5.1 4.4 6.4 7 3.7" fill="none" stroke="var(--panel)" strokeWidth="1.3" strokeLinecap="round" />}
    </svg>
  );
}
