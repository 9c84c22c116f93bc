/**
 * Inside the host, a plain primary click on an outside link that would open a new window
 * (target _blank, or any link with Ctrl or Shift) opens it with the system's default program.
 */

const OUTSIDE = new Set(["http:", "https:", "mailto:", "tel:"]);

export function shouldTakeOver(e: Pick<MouseEvent, "button" | "defaultPrevented" | "metaKey" | "altKey" | "ctrlKey" | "shiftKey">, link: { target: string; href: string }): boolean {
  if (e.button !== 0 || e.defaultPrevented || e.metaKey || e.altKey) return false;
  if (link.target !== "_blank" && !e.ctrlKey && !e.shiftKey) return false;
  try {
    return OUTSIDE.has(new URL(link.href).protocol);
  } catch {
    return false;
  }
}

export function installLinkTakeover(win: Window, open: (target: string) => unknown): () => void {
  // Listens on the window in the bubbling phase, so the page's own handlers run first.
  const onClick = (e: MouseEvent) => {
    const el = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!(el instanceof HTMLAnchorElement)) return;
    if (!shouldTakeOver(e, el)) return;
    e.preventDefault();
    void open(el.href);
  };
  win.addEventListener("click", onClick);
  return () => win.removeEventListener("click", onClick);
}
