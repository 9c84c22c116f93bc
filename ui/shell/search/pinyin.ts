/**
 * Pinyin initials through pinyin-pro, loaded on first use (its own chunk: the search asks for
 * it when it opens; no other window or view loads it). Each character is looked up once.
 */

import type { InitialsOf } from "./searchText";

let loading: Promise<InitialsOf | null> | null = null;

/** The initials function, or null when the library could not be loaded (the search then works without it). */
export function loadInitials(): Promise<InitialsOf | null> {
  loading ??= import("pinyin-pro").then(
    ({ pinyin }) => {
      const known = new Map<string, string>();
      return (ch: string) => {
        let initials = known.get(ch);
        if (initials === undefined) {
          const readings = pinyin(ch, { pattern: "first", toneType: "none", type: "array", multiple: true });
          initials = [...new Set(readings.filter((r) => /^[a-z]$/.test(r)))].join("");
          known.set(ch, initials);
        }
        return initials;
      };
    },
    (e: unknown) => {
      console.warn("[search] pinyin unavailable", e);
      loading = null;
      return null;
    },
  );
  return loading;
}
