/** Where a found text lives in a view: the field that holds it, focused, with the match selected. */

export type TextRange = readonly [start: number, end: number];

/** Focuses the field, selects the range (when it fits the field's text) and brings the field into view. */
export function revealField(field: HTMLTextAreaElement | HTMLInputElement | null | undefined, range: TextRange | null): void {
  if (!field) return;
  field.focus();
  if (range && range[1] <= field.value.length) field.setSelectionRange(range[0], range[1]);
  field.scrollIntoView?.({ block: "center" });
}
