/** The update card's state, how each step changes it, and what it shows. */

import { versionText } from "../versionText";

export interface CheckResult {
  has: boolean;
  version: string;
  size?: number;
  notes?: string;
  force?: boolean;
  url?: string;
  sha256?: string;
  /** The release's Ed25519 signature, when the service signs; the host checks it. */
  signature?: string;
  /** The running copy sits where the user cannot replace it (a system package): it is never downloaded here. */
  managed?: boolean;
}

export type Phase = "idle" | "down" | "ready" | "installing";

export interface Message {
  text: string;
  good: boolean;
}

export interface UpdateCardState {
  /** The running version; "" until known. */
  current: string;
  result: CheckResult | null;
  checked: boolean;
  /** The failure of the last check, quiet or not; null when it did not fail. */
  checkError: string | null;
  checking: boolean;
  phase: Phase;
  percent: number;
  path: string;
  message: Message | null;
}

export const INITIAL_UPDATE_STATE: UpdateCardState = {
  current: "",
  result: null,
  checked: false,
  checkError: null,
  checking: false,
  phase: "idle",
  percent: 0,
  path: "",
  message: null,
};

export interface ProgressPayload {
  done?: unknown;
  total?: unknown;
  finished?: unknown;
}

export type UpdateAction =
  | { type: "current"; version: string }
  | { type: "checkStart"; quiet: boolean }
  | { type: "checked"; result: CheckResult | null; quiet: boolean }
  | { type: "checkFailed"; error: string; quiet: boolean }
  | { type: "downloadStart" }
  | { type: "progress"; payload: ProgressPayload }
  | { type: "downloaded"; path: string }
  | { type: "downloadFailed"; error: string }
  | { type: "installStart" }
  | { type: "installFailed"; error: string };

export const UPDATE_TEXTS = {
  latest: "已经是最新版本",
  found: (version: string) => `发现新版本 ${version}`,
  downloaded: "下载完成，点「立即安装」后程序会重启",
  installing: "正在关闭程序并安装，完成后会自动重新打开…",
  checkFailed: "检查失败",
  /** The main window's banner: the check found a version; nothing is downloaded yet. */
  banner: "点「去更新」下载安装，装完会自动重新打开。",
  desktopOnly: "请在桌面客户端里更新",
  forced: "这个版本是必须更新的，跳过会影响正常使用。",
  footnote: "更新包会先校验完整性再安装；装完自动重新打开，本机数据不会动。",
  /** A copy the system's package manager installed: the host refuses to download with the same text. */
  managed: "这个版本由系统的软件包管理，请用系统的更新程序升级。",
} as const;

/** The percent a progress event leaves: 100 when finished, else at most 99; no total, no change. */
export function progressPercent(percent: number, p: ProgressPayload): number {
  if (p.finished === true) return 100;
  const done = Number(p.done);
  const total = Number(p.total);
  if (!(total > 0) || !Number.isFinite(done)) return percent;
  return Math.min(99, Math.round((done / total) * 100));
}

/** 1 572 864 → "1.5 MB"; 524 288 → "512 KB"; never below "1 KB". */
export function sizeText(bytes: number): string {
  const mb = bytes / 1048576;
  if (mb >= 1) return `${mb.toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

export function updateReducer(s: UpdateCardState, a: UpdateAction): UpdateCardState {
  switch (a.type) {
    case "current":
      return { ...s, current: a.version };
    case "checkStart":
      return a.quiet ? s : { ...s, checking: true, message: null };
    case "checked": {
      if (a.quiet) return { ...s, result: a.result, checked: true, checkError: null };
      const next = { ...s, result: a.result, checked: true, checkError: null, checking: false };
      if (!a.result) return { ...next, message: { text: UPDATE_TEXTS.desktopOnly, good: false } };
      return { ...next, message: { text: a.result.has ? UPDATE_TEXTS.found(a.result.version) : UPDATE_TEXTS.latest, good: true } };
    }
    case "checkFailed": {
      const failed = { ...s, checked: true, checkError: a.error };
      return a.quiet ? failed : { ...failed, checking: false, message: { text: a.error, good: false } };
    }
    case "downloadStart":
      return { ...s, phase: "down", percent: 0, message: null };
    case "progress":
      // Events of a download this card did not start (or no longer waits for) move nothing.
      return s.phase === "down" ? { ...s, percent: progressPercent(s.percent, a.payload) } : s;
    case "downloaded":
      return { ...s, phase: "ready", percent: 100, path: a.path, message: { text: UPDATE_TEXTS.downloaded, good: true } };
    case "downloadFailed":
      return { ...s, phase: "idle", message: { text: a.error, good: false } };
    case "installStart":
      return { ...s, phase: "installing", message: { text: UPDATE_TEXTS.installing, good: true } };
    case "installFailed":
      return { ...s, phase: "ready", message: { text: a.error, good: false } };
  }
}

export interface UpdateButton {
  label: string;
  action: "check" | "download" | "install" | null;
  disabled: boolean;
  primary: boolean;
}

export interface UpdateCardModel {
  /** `fresh`: an update is known; `failed`: the last check failed, `title` says why. */
  chip: { text: string; fresh: boolean; failed?: boolean; title?: string };
  current: string;
  latest: { text: string; fresh: boolean };
  /** "安装包" with the size, when an update is known. */
  packageLine: string | null;
  notes: string | null;
  forced: boolean;
  /** The known update is the system's to install: the card says so and offers no download. */
  managed: boolean;
  bar: { percent: number; line: string } | null;
  buttons: UpdateButton[];
  message: Message | null;
}

const button = (label: string, action: UpdateButton["action"], disabled = false, primary = true): UpdateButton => ({ label, action, disabled, primary });

function buttonsOf(s: UpdateCardState, has: boolean, managed: boolean): UpdateButton[] {
  if (s.phase === "down") return [button("下载中…", null, true)];
  if (s.phase === "installing") return [button("安装中…", null, true)];
  if (s.phase === "ready") return [button("立即安装并重启", "install")];
  if (!has) return [button(s.checking ? "检查中…" : "检查更新", "check", s.checking)];
  if (managed) return [button(s.checking ? "检查中…" : "重新检查", "check", s.checking)];
  return [button("下载更新", "download"), button("重新检查", "check", s.checking, false)];
}

const BAR_LINE: Record<Exclude<Phase, "idle">, (percent: number) => string> = {
  down: (percent) => `正在下载 ${percent}%`,
  ready: () => "下载完成，等待安装",
  installing: () => "正在安装…",
};

/** The chip: an update that is known stays known; a failed check never reads as up to date. */
function chipOf(s: UpdateCardState, update: CheckResult | null): UpdateCardModel["chip"] {
  if (update) return { text: "有新版本", fresh: true };
  if (s.checkError !== null) return { text: UPDATE_TEXTS.checkFailed, fresh: false, failed: true, title: s.checkError };
  return { text: s.checked ? "已是最新" : "检查中", fresh: false };
}

export function updateCardModel(s: UpdateCardState): UpdateCardModel {
  const update = s.result?.has ? s.result : null;
  const size = update?.size;
  return {
    chip: chipOf(s, update),
    current: versionText(s.current),
    latest: { text: versionText(s.result?.version), fresh: !!update },
    packageLine: update ? `安装包${typeof size === "number" && size > 0 ? `（${sizeText(size)}）` : ""}` : null,
    notes: update?.notes ? update.notes : null,
    forced: !!update?.force,
    managed: !!update?.managed,
    bar: s.phase === "idle" ? null : { percent: s.phase === "installing" ? 100 : s.percent, line: BAR_LINE[s.phase](s.percent) },
    buttons: buttonsOf(s, !!update, !!update?.managed),
    message: s.message,
  };
}
