/** What the about page says of the program's version and build. */

import type { BuildInfo } from "../state/host";
import { UI_VERSION } from "./sections";

/** The host's version when it told it, else the UI's own (the same tree built both). */
export function shownVersion(info: BuildInfo | null): string {
  return info?.version || UI_VERSION;
}

/** "构建于 2026-12-30 · 提交 b73b8ea798ee". */
export function aboutBuildLine(info: BuildInfo): string {
  return `构建于 ${info.date} · 提交 ${info.commit}`;
}
