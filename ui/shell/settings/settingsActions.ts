/** What the settings view's buttons do with the host; each answers the line the view shows. */

import type { ConfirmOptions } from "../../components/ConfirmDialog";
import type { AppState } from "../../state/document";
import type { Host } from "../../state/host";
import { checkBackupSize, checkBackupText } from "./backupCheck";
import { backupName, backupText } from "./settingsRules";

export interface ResultLine {
  text: string;
  /** Why an import was refused, shown under the line. */
  detail?: string;
  /** A refusal or failure, drawn in the warning colour rather than the success colour. */
  failed?: boolean;
}

export const DATA_TEXTS = {
  imported: "导入成功，数据已替换",
  importFailed: "导入失败，文件格式不对",
  cleared: "已清空，回到干净状态",
  clearAsk: "会清空所有任务、日志、项目和便利签，只保留设置。确定吗？",
  quitAsk: "确定彻底退出禾苗桌面助手吗？",
  autostartOn: "开机自启已开启",
  autostartOff: "开机自启已关闭",
} as const;

export const CLEAR_QUESTION: ConfirmOptions = { question: DATA_TEXTS.clearAsk, confirmLabel: "清空", cancelLabel: "先不清" };
export const QUIT_QUESTION: ConfirmOptions = { question: DATA_TEXTS.quitAsk, confirmLabel: "退出", cancelLabel: "不退出" };

type AutostartHost = Pick<Host, "present" | "autostartGet" | "autostartSet">;

/** Whether start-at-login is on; off without the host and on any failure. */
export async function readAutostart(h: AutostartHost): Promise<boolean> {
  if (!h.present) return false;
  try {
    return await h.autostartGet();
  } catch (e) {
    console.warn("[autostart] could not read the start-at-login state", e);
    return false;
  }
}

/** Asks for the new state, then shows what the platform reports. */
export async function switchAutostart(h: AutostartHost, want: boolean): Promise<{ on: boolean; line: ResultLine }> {
  try {
    await h.autostartSet(want);
  } catch (e) {
    console.warn("[autostart] could not switch start-at-login", e);
  }
  const on = await readAutostart(h);
  return { on, line: { text: on ? DATA_TEXTS.autostartOn : DATA_TEXTS.autostartOff } };
}

/** The whole document, indented, through the host's export; a browser download otherwise. */
export async function exportBackup(h: Pick<Host, "exportFile">, state: AppState, now: number): Promise<ResultLine> {
  const name = backupName(now);
  const { path } = await h.exportFile(name, backupText(state));
  return { text: path ? `已导出到：${path}` : `已下载：${name}` };
}

/**
 * Reads a chosen file and hands it to `importState`. Files too large to be a backup, text that
 * is not JSON, JSON without a task list and records the load cannot repair are refused before
 * the document is touched.
 */
export async function importBackup(file: Pick<Blob, "size" | "text">, importState: (text: string) => boolean): Promise<ResultLine> {
  const refused = (detail: string): ResultLine => ({ text: DATA_TEXTS.importFailed, detail, failed: true });
  const size = checkBackupSize(file.size);
  if (!size.ok) return refused(size.reason);
  let content: string;
  try {
    // Exports of the host begin with a byte-order mark.
    content = (await file.text()).replace(/^\uFEFF/, "");
  } catch {
    return refused("文件读不出来");
  }
  const check = checkBackupText(content);
  if (!check.ok) return refused(check.reason);
  return importState(content) ? { text: DATA_TEXTS.imported } : refused("文件内容读不出来");
}

/** Sends the pending save, then ends the program. */
export async function quitApp(h: Pick<Host, "command">, flush: () => Promise<void>): Promise<void> {
  await flush();
  await h.command("quit_app");
}
