/**
 * CSV for spreadsheet programs (RFC 4180): fields quoted when they hold a comma, a quote or a
 * line break, quotes doubled, lines ended by CRLF. The text starts with the UTF-8 byte-order
 * mark, without which spreadsheet programs on Windows read Chinese text as another code page.
 * A text cell that starts with = + - @ (or a tab or carriage return) would be run as a formula
 * by those programs; it gets a leading apostrophe, which they show as text.
 */

export const BOM = "\uFEFF";

/** A number is written as it is; text is guarded and quoted as needed; null is an empty field. */
export type Cell = string | number | null;

const FORMULA_START = /^[=+\-@\t\r]/;
const NEEDS_QUOTES = /[",\r\n]/;

export function csvCell(cell: Cell): string {
  if (cell === null) return "";
  if (typeof cell === "number") return Number.isFinite(cell) ? String(cell) : "";
  const text = FORMULA_START.test(cell) ? `'${cell}` : cell;
  return NEEDS_QUOTES.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** The whole file: the byte-order mark, the header line, then one line per row. */
export function csvText(header: readonly string[], rows: Iterable<readonly Cell[]>): string {
  const lines = [header.map(csvCell).join(",")];
  for (const row of rows) lines.push(row.map(csvCell).join(","));
  return `${BOM}${lines.join("\r\n")}\r\n`;
}
