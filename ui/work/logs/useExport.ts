/** Export a file through the host (or as a download) and say for six seconds where it went. */

import { useCallback, useEffect, useRef, useState } from "react";
import { host } from "../../state/host";
import type { ExportFile } from "./logRules";

export const EXPORT_NOTICE_MS = 6000;

export function useExport(): { where: string | null; run: (file: ExportFile) => Promise<void> } {
  const [where, setWhere] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(timer.current);
    };
  }, []);
  const run = useCallback(async (file: ExportFile) => {
    const { path } = await host().exportFile(file.name, file.content, file.withMark ?? true);
    if (!alive.current) return;
    // Without the host (or when it could not write) the file went to a download under its name.
    setWhere(path ?? file.name);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setWhere(null), EXPORT_NOTICE_MS);
  }, []);
  return { where, run };
}
