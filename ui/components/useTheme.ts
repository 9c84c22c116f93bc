import { useEffect } from "react";
import type { Theme } from "../state/document";

/** Puts the document's theme on the page root whenever it changes. */
export function useThemeAttribute(theme: Theme): void {
  useEffect(() => {
    document.documentElement.setAttribute("data-theme", theme === "dark" ? "dark" : "light");
  }, [theme]);
}
