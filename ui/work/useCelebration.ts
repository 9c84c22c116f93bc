/** The 700 ms completion animation: which tasks were just marked done. */

import { useCallback, useEffect, useRef, useState } from "react";

export const CELEBRATION_MS = 700;

export function useCelebration(): { celebrating: ReadonlySet<string>; celebrate: (id: string) => void } {
  const [celebrating, setCelebrating] = useState<ReadonlySet<string>>(() => new Set());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);
  const celebrate = useCallback((id: string) => {
    setCelebrating((s) => new Set(s).add(id));
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setCelebrating((s) => {
        const next = new Set(s);
        next.delete(id);
        return next;
      });
    }, CELEBRATION_MS);
    timers.current.add(timer);
  }, []);
  return { celebrating, celebrate };
}
