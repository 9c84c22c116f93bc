/** Which view a window shows, from its label or its page address. */

export type WindowKind = "main" | "pet" | "card";

/** The pet view for label "pet" or ?pet=1, the card for "deskcard" or ?widget=1, else main. */
export function windowKind(label: string, search: string): WindowKind {
  const q = new URLSearchParams(search);
  if (label === "pet" || q.get("pet") === "1") return "pet";
  if (label === "deskcard" || q.get("widget") === "1") return "card";
  return "main";
}
