import { useEffect, useState } from "react";
import type { Theme } from "../state/document";
import { THEME_KEY } from "../state/persistence";

/** Puts the document's theme on the page root whenever it changes. */
export function useThemeAttribute(theme: Theme): void {
  useEffect(() => {
    document.documentElement.setAttribute("data-theme", theme === "dark" ? "dark" : "light");
  }, [theme]);
}

/**
 * The theme of a window without a store (the pet): the one its document gave it, then every
 * change the main window stores under the theme key, at once.
 */
export function useFollowedTheme(fromDocument: Theme, target: Pick<Window, "addEventListener" | "removeEventListener"> = window): Theme {
  const [theme, setTheme] = useState(fromDocument);
  useEffect(() => setTheme(fromDocument), [fromDocument]);
  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === THEME_KEY && (e.newValue === "dark" || e.newValue === "light")) setTheme(e.newValue);
    };
    target.addEventListener("storage", onStorage);
    return () => target.removeEventListener("storage", onStorage);
  }, [target]);
  return theme;
}
