import { useSyncExternalStore } from "react";

/** Whether the page is shown; follows the page's visibility state and its change event. */
export function usePageVisible(doc: Document | undefined = globalThis.document): boolean {
  return useSyncExternalStore(
    (onChange) => {
      doc?.addEventListener("visibilitychange", onChange);
      return () => doc?.removeEventListener("visibilitychange", onChange);
    },
    () => doc?.visibilityState !== "hidden",
    () => true,
  );
}
