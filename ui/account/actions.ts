/**
 * The eight account actions over the request client. A 401 from `profile`, `save`, `del` or
 * `pull` signs the user out locally; `save`, `del` and `pull` are not sent at all while signed
 * out (nor `profile`).
 */

import type { RecordType } from "../state/operations";
import type { CloudRecord } from "./mapping";
import type { CloudReply, RequestFn } from "./client";
import type { AccountSession, CloudUser } from "./session";

export interface ActionOutcome {
  ok: boolean;
  msg: string;
  user?: CloudUser | null;
}

export type Logger = Pick<Console, "warn">;

const objectOrNull = (v: unknown): Record<string, unknown> | null =>
  v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;

export class CloudAccount {
  constructor(
    private readonly request: RequestFn,
    readonly session: AccountSession,
    private readonly log: Logger = console,
  ) {}

  get signedIn(): boolean {
    return this.session.isSignedIn();
  }

  login(phone: string, password: string): Promise<ActionOutcome> {
    return this.signInWith("login", { phone: phone.trim(), password, platform: "windows" }, "登录成功", "登录失败");
  }

  register(phone: string, password: string, nickname: string): Promise<ActionOutcome> {
    return this.signInWith(
      "register",
      { phone: phone.trim(), password, nickname: nickname.trim(), platform: "windows" },
      "注册成功",
      "注册失败",
    );
  }

  /** Removes both keys whatever the service answers, without waiting for it (the request has its token already). */
  async logout(): Promise<void> {
    const sent = this.request("logout", {});
    this.session.signOut();
    await sent;
  }

  /** The account's user, stored for later; null when signed out or on failure. */
  async profile(): Promise<CloudUser | null> {
    if (!this.signedIn) return null;
    const reply = await this.request("profile", {});
    if (reply.code === 1) {
      const user = objectOrNull(objectOrNull(reply.data)?.user) as CloudUser | null;
      this.session.setUser(user);
      return user;
    }
    if (reply.code === 401) this.session.signOut();
    return null;
  }

  async nickname(nickname: string): Promise<ActionOutcome> {
    const reply = await this.request("nickname", { nickname });
    if (reply.code === 1) {
      this.session.setUser({ ...(this.session.user() ?? {}), nickname });
      return { ok: true, msg: "已保存" };
    }
    return { ok: false, msg: reply.msg || "改不了" };
  }

  async save(type: RecordType, data: CloudRecord): Promise<boolean> {
    return (await this.sendRecord(type, data))?.code === 1;
  }

  async del(type: RecordType, id: string): Promise<boolean> {
    return (await this.sendDeletion(type, id))?.code === 1;
  }

  /** The pull result (the `data` member of the reply's `data`), or null. */
  async pull(): Promise<Record<string, unknown> | null> {
    return (await this.pullSince(0))?.result ?? null;
  }

  /** `save` with the whole reply; null when signed out (nothing is sent). */
  async sendRecord(type: RecordType, data: CloudRecord): Promise<CloudReply | null> {
    if (!this.signedIn) return null;
    const reply = await this.request("save", { type, data });
    if (reply.code === 401) this.session.signOut();
    else if (reply.code !== 1) this.log.warn(`[cloud] 同步失败 ${type}:`, reply.msg);
    return reply;
  }

  /**
   * `del` with the whole reply; null when signed out. `editTime`, when given, is when the record
   * was deleted on the service's clock (a field other services ignore).
   */
  async sendDeletion(type: RecordType, id: string, editTime?: number): Promise<CloudReply | null> {
    if (!this.signedIn) return null;
    const payload: Record<string, unknown> = { type, id };
    if (editTime !== undefined) payload.edit_time = editTime;
    const reply = await this.request("del", payload);
    if (reply.code === 401) this.session.signOut();
    return reply;
  }

  /** `pull` of the records changed after `since`: the reply and its pull result; null when signed out. */
  async pullSince(since: number): Promise<{ reply: CloudReply; result: Record<string, unknown> | null } | null> {
    if (!this.signedIn) return null;
    const reply = await this.request("pull", { since });
    if (reply.code === 401) this.session.signOut();
    return { reply, result: reply.code === 1 ? objectOrNull(objectOrNull(reply.data)?.data) : null };
  }

  private async signInWith(action: string, payload: Record<string, unknown>, done: string, failed: string): Promise<ActionOutcome> {
    const reply = await this.request(action, payload);
    const data = objectOrNull(reply.data);
    const token = typeof data?.token === "string" ? data.token : "";
    // A success without a token would leave the user signed out while telling them otherwise.
    if (reply.code !== 1 || !token) return { ok: false, msg: (reply.code !== 1 && reply.msg) || failed };
    const user = objectOrNull(data?.user) as CloudUser | null;
    this.session.signIn(token, user);
    return { ok: true, msg: done, user };
  }
}
