import { useStepped } from "../../components/useStepped";
import { floatTrack } from "./weatherMotion";

/** The weather's emoji, floating gently while its window is in front and someone looks. */
export function FloatingIcon({ className, children }: { className: string; children: string }) {
  const ref = useStepped<HTMLSpanElement>(floatTrack);
  return (
    <span className={`${className} wx-float`} aria-hidden="true" ref={ref}>
      {children}
    </span>
  );
}
