/** How the program's version reads wherever it is shown: the about page and the update card. */

/** "v1.0.0"; "—" while the version is unknown. */
export function versionText(version: string | null | undefined): string {
  const v = (version ?? "").trim().replace(/^v/i, "");
  return v ? `v${v}` : "—";
}
