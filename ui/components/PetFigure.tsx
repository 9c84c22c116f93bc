/** The pet zi as a small drawing; its full set of moods and motions belongs to the pet view. */

import type { PetColor } from "../state/document";

export type PetMood = "idle" | "happy" | "sleepy" | "thirsty" | "tired" | "wow";

const BODY: Record<PetColor, { fill: string; shade: string }> = {
  mint: { fill: "#bfe6cc", shade: "#8fcfa6" },
  cream: { fill: "#f6e7c4", shade: "#e6cf98" },
  pink: { fill: "#f7cfd6", shade: "#e9a9b4" },
  sky: { fill: "#c8e2ee", shade: "#98c6da" },
};

export function PetFigure({ size = 34, mood = "idle", color = "mint" }: { size?: number; mood?: PetMood; color?: PetColor }) {
  const body = BODY[color] ?? BODY.mint;
  const closed = mood === "sleepy" || mood === "tired";
  return (
    <svg width={size} height={size} viewBox="0 0 40 40" role="img" aria-label="zi" data-mood={mood}>
      <path d="M20 4c2 3 1 5 0 6" stroke="#6ba348" strokeWidth="2" fill="none" strokeLinecap="round" />
      <path d="M20 6c3-3 7-2 8 0-3 2-6 2-8 0z" fill="#8fc463" />
      <ellipse cx="20" cy="24" rx="14" ry="12" fill={body.fill} stroke={body.shade} strokeWidth="1.5" />
      {closed ? (
        <path d="M13 23h4M23 23h4" stroke="#26301f" strokeWidth="1.6" strokeLinecap="round" />
      ) : (
        <>
          <circle cx="15" cy="23" r={mood === "wow" ? 2.2 : 1.6} fill="#26301f" />
          <circle cx="25" cy="23" r={mood === "wow" ? 2.2 : 1.6} fill="#26301f" />
        </>
      )}
      <circle cx="11.5" cy="27" r="2" fill="#f4a9b4" opacity="0.6" />
      <circle cx="28.5" cy="27" r="2" fill="#f4a9b4" opacity="0.6" />
      {mood === "happy" ? (
        <path d="M17 28q3 3 6 0" stroke="#26301f" strokeWidth="1.5" fill="none" strokeLinecap="round" />
      ) : (
        <path d="M18 29h4" stroke="#26301f" strokeWidth="1.4" strokeLinecap="round" />
      )}
    </svg>
  );
}
