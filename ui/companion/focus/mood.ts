/** The five-step mood scale of today's day record (`energy` 1 to 5). */

export type Energy = 1 | 2 | 3 | 4 | 5;

export interface MoodLevel {
  level: Energy;
  label: string;
  /** How the face looks: eyes, mouth and whether it has cheek marks. */
  eyes: "slanted" | "dot";
  mouth: "deep-frown" | "frown" | "straight" | "smile" | "wide-smile";
  cheeks: boolean;
}

export const MOOD_LEVELS: readonly MoodLevel[] = [
  { level: 1, label: "累爆", eyes: "slanted", mouth: "deep-frown", cheeks: false },
  { level: 2, label: "有点丧", eyes: "slanted", mouth: "frown", cheeks: false },
  { level: 3, label: "一般", eyes: "dot", mouth: "straight", cheeks: false },
  { level: 4, label: "还行", eyes: "dot", mouth: "smile", cheeks: false },
  { level: 5, label: "超顺", eyes: "dot", mouth: "wide-smile", cheeks: true },
];

/** The chosen level's label, or the invitation to pick one (a stored value outside 1–5 counts as none). */
export function moodLine(energy: number | null | undefined): string {
  return MOOD_LEVELS.find((m) => m.level === energy)?.label ?? "点一个今天的感觉";
}
