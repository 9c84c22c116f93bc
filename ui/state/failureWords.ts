/**
 * Failure texts as the user reads them. The host's failures are a Chinese prefix ending in "："
 * followed by what the transport or the system said, which is English on most machines
 * ("Could not resolve host: …", "Permission denied"). The prefix stays; the system's own text is
 * said in Chinese by its kind, and the caller keeps the original for the diagnostic log.
 */

export type FailureKind =
  | "http"
  | "resolve"
  | "timeout"
  | "tls"
  | "refused"
  | "interrupted"
  | "offline"
  | "address"
  | "diskFull"
  | "denied"
  | "busy"
  | "missing"
  | "io"
  | "other";

/** Checked in order: a text that names several causes is read as the first that matches. */
const KINDS: [Exclude<FailureKind, "http" | "other">, RegExp][] = [
  ["resolve", /resolve|name or service not known|name or address could not be resolved|getaddrinfo|ENOTFOUND|EAI_AGAIN|host not found/i],
  ["timeout", /timed? ?out|timeout/i],
  ["tls", /\bssl\b|\btls\b|certificate|schannel|security error|secure channel/i],
  ["offline", /network is unreachable|no route to host|ENETUNREACH|EHOSTUNREACH|internet connection/i],
  ["refused", /refused|failed to connect|could ?n[o']t connect|connection with the server could not be established|ECONNREFUSED/i],
  ["interrupted", /reset by peer|ECONNRESET|empty reply|transfer closed|recv failure|send failure|partial file|terminated abnormally|connection was reset|connection (was )?closed/i],
  ["offline", /failed to fetch|networkerror|load failed|network request failed/i],
  ["address", /unsupported protocol|malformed|bad\/illegal format|url using bad|redirect/i],
  ["diskFull", /no space left|disk (or database )?is full|database or disk is full|not enough space|ENOSPC|quota/i],
  ["denied", /permission denied|access is denied|read-?only|EACCES|EPERM|operation not permitted/i],
  ["busy", /database is locked|being used by another process|resource busy|EBUSY/i],
  ["missing", /no such file|cannot find the (file|path)|unable to open database|no config dir|ENOENT|not found/i],
  ["io", /i\/o error|input\/output error|EIO\b|disk image is malformed/i],
];

const SAID: Record<Exclude<FailureKind, "http">, string> = {
  resolve: "找不到服务器，检查一下网络",
  timeout: "服务器太久没回应，检查一下网络或过会儿再试",
  tls: "安全连接没建立起来，检查一下电脑的日期和时间",
  refused: "服务器没有接通，过会儿再试",
  interrupted: "连接中途断了，再试一次",
  offline: "连不上服务器，检查一下网络",
  address: "服务器地址不对",
  diskFull: "磁盘空间不够了",
  denied: "没有权限写入，文件夹可能是只读的",
  busy: "文件正被别的程序占着，过会儿再试",
  missing: "找不到要用的文件或文件夹",
  io: "读写磁盘出错了",
  other: "出了点意外，没办成",
};

const CJK = /[\u3400-\u9fff\uf900-\ufaff]/;
const STATUS = /^HTTP (\d{3})\b/;

/** What a system's or transport's own text (without any Chinese prefix) is about. */
export function failureKind(detail: string): FailureKind {
  if (STATUS.test(detail.trim())) return "http";
  return KINDS.find(([, pattern]) => pattern.test(detail))?.[0] ?? "other";
}

function saidStatus(status: number): string {
  const code = `（错误码 ${status}）`;
  if (status === 401 || status === 403) return `服务器不让访问${code}`;
  if (status === 404 || status === 410) return `服务器上没有要找的东西${code}`;
  if (status === 408 || status === 504) return `服务器太久没回应${code}，过会儿再试`;
  if (status === 429) return `请求太多了${code}，过会儿再试`;
  if (status >= 500) return `服务器出了问题${code}，过会儿再试`;
  return `服务器没接受这次请求${code}`;
}

/** The Chinese for a system's or transport's own text. */
export function sayDetail(detail: string): string {
  const status = STATUS.exec(detail.trim());
  if (status) return saidStatus(Number(status[1]));
  return SAID[failureKind(detail) as Exclude<FailureKind, "http">];
}

/**
 * The failure text to show: a fixed Chinese prefix ("网络连接失败：") is kept and what follows it
 * is said in Chinese; a text that is Chinese already (ours, or a system's in a Chinese locale)
 * is shown as it is. Applying it twice changes nothing more.
 */
export function plainFailure(raw: string): string {
  const text = raw.trim();
  const colon = text.indexOf("：");
  const prefix = colon >= 0 && CJK.test(text.slice(0, colon)) ? text.slice(0, colon + 1) : "";
  const detail = text.slice(prefix.length).trim();
  if (CJK.test(detail)) return text;
  return prefix + sayDetail(detail);
}
