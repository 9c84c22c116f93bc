/** How the pet zi looks for a mood and a colour: which picture, which mark, which filter. */

export type PetMood = "idle" | "happy" | "sleepy" | "thirsty" | "tired" | "wow";
export type PetPicture = "idle" | "happy" | "sleepy" | "wow";
export type PetMark = "drop" | "zz" | "bang" | null;

const MOODS: Record<PetMood, { picture: PetPicture; mark: PetMark }> = {
  idle: { picture: "idle", mark: null },
  happy: { picture: "happy", mark: null },
  sleepy: { picture: "sleepy", mark: null },
  thirsty: { picture: "wow", mark: "drop" },
  tired: { picture: "sleepy", mark: "zz" },
  wow: { picture: "wow", mark: "bang" },
};

const FILTERS: Record<string, string | undefined> = {
  cream: "sepia(0.16) saturate(1.05)",
  mint: undefined,
  pink: "hue-rotate(-14deg) saturate(1.08)",
  sky: "hue-rotate(26deg) saturate(0.96)",
};

/** The picture and mark of a mood; a mood outside the table shows the idle picture, unmarked. */
export function moodLook(mood: string): { picture: PetPicture; mark: PetMark } {
  return Object.hasOwn(MOODS, mood) ? MOODS[mood as PetMood] : MOODS.idle;
}

/** The CSS filter of a pet colour; a colour outside the table shows unfiltered. */
export function colorFilter(color: string): string | undefined {
  return Object.hasOwn(FILTERS, color) ? FILTERS[color] : undefined;
}

/** The address of a picture, relative to the page (every window loads the page from the root). */
export function pictureUrl(picture: PetPicture): string {
  return `pet/${picture}.png`;
}

/** Where and how large the mark sits over the top-right corner, for a figure of `size` px. */
export function markBox(mark: Exclude<PetMark, null>, size: number) {
  switch (mark) {
    case "drop":
      return { width: 0.19 * size, height: 0.19 * size, right: 0.08 * size, top: 0.1 * size };
    case "zz":
      return { right: 0.02 * size, top: 0.02 * size, fontSize: Math.max(8, 0.22 * size) };
    case "bang":
      return { right: 0.02 * size, top: 0.02 * size, fontSize: Math.max(10, 0.26 * size) };
  }
}
