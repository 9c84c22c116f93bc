/** The rules and flows of the account view, apart from React. */

import { dateKey, formatClock } from "../state/dates";
import type { AppState } from "../state/document";
import { cloudRecordCount, syncOf } from "../state/syncBook";
import type { CloudAccount } from "./actions";
import type { Outbox } from "./outbox";
import type { PushProgress } from "./pushAll";
import type { CloudUser } from "./session";

export type FormMode = "login" | "register";

export interface Message {
  text: string;
  ok: boolean;
}

const PHONE = /^1[3-9]\d{9}$/;

/** Why the form cannot be sent, or null. The phone is trimmed, the password is not. */
export function credentialProblem(phone: string, password: string): string | null {
  if (!PHONE.test(phone.trim())) return "手机号填 11 位";
  if (password.length < 6) return "密码至少 6 位";
  return null;
}

/** Words of address that end a nickname ("小林同学", "王老师") and say nothing of who it is. */
const ADDRESS_WORDS = ["同学", "老师", "先生", "女士", "小姐", "师傅", "老板", "经理", "主任", "同志", "哥", "姐"];

/** A nickname's name part: without a closing word of address, unless nothing else is left. */
function namePart(nickname: string): string {
  const word = ADDRESS_WORDS.find((w) => nickname.endsWith(w) && nickname.length > w.length);
  return word ? nickname.slice(0, -word.length).trim() : nickname;
}

/**
 * The profile badge: the last two characters of the nickname's name part ("小林同学" → "小林"),
 * the initials of a nickname in Latin letters ("Tom Lee" → "TL"), else the last two digits of
 * the phone, else "我".
 */
export function badgeText(user: CloudUser | null): string {
  const text = (v: unknown) => (typeof v === "string" ? v.trim() : "");
  const nickname = text(user?.nickname);
  if (/^[A-Za-z][A-Za-z .'-]*$/.test(nickname)) {
    return nickname.split(/[\s.]+/).filter(Boolean).slice(0, 2).map((w) => w[0].toUpperCase()).join("");
  }
  const lastTwo = (s: string) => Array.from(s).slice(-2).join("");
  return lastTwo(namePart(nickname)) || lastTwo(text(user?.phone)) || "我";
}

/**
 * The number shown as the account's data: the records the service holds as far as this
 * computer knows (pushed and acknowledged, or pulled), so none before the first push.
 */
export function recordCount(state: AppState): number {
  return cloudRecordCount(syncOf(state));
}

/** The outbox line: how many changes wait, or that none does. */
export function waitingText(waiting: number): string {
  return waiting > 0 ? `${waiting} 条改动等待上传` : "改动都已上传";
}

/** When the last sync succeeded: the time today, else the day and the time. */
export function lastSyncText(at: number | null, now: number): string {
  if (at === null) return "还没有同步过";
  const day = new Date(at);
  return `上次同步 ${dateKey(at) === dateKey(now) ? "" : `${day.getMonth() + 1}月${day.getDate()}日 `}${formatClock(at)}`;
}

export const SIGNED_IN_MESSAGE: Record<FormMode, string> = {
  login: "登录成功，之后每次改动都会自动同步到云端",
  register: "注册成功，已经登录，之后每次改动都会自动同步到云端",
};

export const SIGNED_OUT_MESSAGE = "已退出，本机数据都还在";

export function pushButtonText(progress: PushProgress | null): string {
  return progress ? `同步中 ${progress.done}/${progress.total}` : "把本机数据同步上去";
}

/** Sign-in or registration after the form's checks: the message and whether it worked. */
export async function submitCredentials(
  account: CloudAccount,
  mode: FormMode,
  input: { phone: string; password: string; nickname: string },
): Promise<{ ok: boolean; message: Message; user: CloudUser | null }> {
  const problem = credentialProblem(input.phone, input.password);
  if (problem) return { ok: false, message: { text: problem, ok: false }, user: null };
  const outcome =
    mode === "login" ? await account.login(input.phone, input.password) : await account.register(input.phone, input.password, input.nickname);
  if (!outcome.ok) return { ok: false, message: { text: outcome.msg, ok: false }, user: null };
  return { ok: true, message: { text: SIGNED_IN_MESSAGE[mode], ok: true }, user: outcome.user ?? account.session.user() };
}

/** Push all with progress; the closing message. */
export async function pushEverything(outbox: Pick<Outbox, "pushAll">, onProgress: (p: PushProgress) => void): Promise<Message> {
  const result = await outbox.pushAll(onProgress);
  if (result.failed === 0) return { text: `已把本机 ${result.done} 条数据同步到云端`, ok: true };
  return { text: `同步完成，成功 ${result.done} 条，失败 ${result.failed} 条（检查网络后重试）`, ok: false };
}

/** Pull every record and merge them into the document; the closing message. */
export async function pullIntoStore(outbox: Pick<Outbox, "pull">): Promise<Message> {
  const pulled = await outbox.pull(0);
  if (!pulled.ok) return { text: "拉取失败，检查网络或重新登录", ok: false };
  if (pulled.count === 0) return { text: "云端没有新数据", ok: true };
  return { text: `从云端更新了 ${pulled.count} 条数据`, ok: true };
}
