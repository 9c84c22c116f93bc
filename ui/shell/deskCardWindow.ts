/** The desktop card as a browser window, for when there is no host to show the native one. */

export const CARD_WINDOW_NAME = "hma-desk-card";
export const CARD_POS_KEY = "hma.card.pos";
export const CARD_WINDOW_SIZE = { width: 340, height: 460 } as const;

/** The stored card position when it holds numeric x and y, else 60 px right of and 80 px below the main window. */
export function cardWindowPosition(stored: string | null, main: { x: number; y: number }): { x: number; y: number } {
  try {
    const p = stored ? (JSON.parse(stored) as { x?: unknown; y?: unknown }) : null;
    if (p && typeof p.x === "number" && typeof p.y === "number" && Number.isFinite(p.x) && Number.isFinite(p.y)) return { x: p.x, y: p.y };
  } catch {
    /* an unreadable position counts as none */
  }
  return { x: main.x + 60, y: main.y + 80 };
}

export function cardWindowFeatures(at: { x: number; y: number }): string {
  const { width, height } = CARD_WINDOW_SIZE;
  return `popup=yes,width=${width},height=${height},left=${Math.round(at.x)},top=${Math.round(at.y)},menubar=no,toolbar=no,location=no,status=no,scrollbars=no,resizable=yes`;
}

/** Opens (or brings back) the card page with widget=1 in a window of its own. */
export function openCardWindow(win: Window = window): void {
  let stored: string | null = null;
  try {
    stored = win.localStorage.getItem(CARD_POS_KEY);
  } catch {
    stored = null;
  }
  const at = cardWindowPosition(stored, { x: win.screenX, y: win.screenY });
  win.open(`${win.location.pathname}?widget=1`, CARD_WINDOW_NAME, cardWindowFeatures(at));
}
