/**
 * Text matching for the search: case folding that keeps every position, the query's terms,
 * where they occur, pinyin initials, and the highlighted pieces a result shows. Chinese is
 * matched character by character (no word splitting); a term of Latin letters also matches the
 * initials of Chinese characters, any reading of each ("zb" finds 周报, "cq" and "zq" 重庆).
 */

/** A run of the shown text, `hit` where it matched. */
export interface Segment {
  text: string;
  hit: boolean;
}

/** Start and end (exclusive) of a match, in UTF-16 units of the original text. */
export type Range = readonly [start: number, end: number];

/** The pinyin initials of one Chinese character, every reading ("zc" for 重); "" when it has none. */
export type InitialsOf = (ch: string) => string;

/** Text with nothing to fold: ASCII without capitals, and Chinese characters and punctuation. */
const NOTHING_TO_FOLD = /^[\u0000-\u0040\u005b-\u007f\u3001-\u9fff]*$/;
const NEEDS_SLOW_FOLD = /[\uff01-\uff5e\u3000]/;

/**
 * Lower case, full-width Latin letters, digits and signs as their ASCII twins, the ideographic
 * space as a space; the result has the text's length, so a match's position is the same in both.
 */
export function foldText(text: string): string {
  if (NOTHING_TO_FOLD.test(text)) return text;
  const low = text.toLowerCase();
  if (low.length === text.length && !NEEDS_SLOW_FOLD.test(text)) return low;
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0xff01 && code <= 0xff5e) out += String.fromCharCode(code - 0xfee0).toLowerCase();
    else if (code === 0x3000) out += " ";
    else {
      const ch = text[i].toLowerCase();
      out += ch.length === 1 ? ch : text[i];
    }
  }
  return out;
}

export const MAX_TERMS = 8;

/** The query's terms: folded, split at spaces (control characters count as spaces), each once, at most eight. */
export function queryTerms(query: string): string[] {
  return [...new Set(foldText(query.replace(/[\u0000-\u001f]/g, " ")).split(/\s+/).filter(Boolean))].slice(0, MAX_TERMS);
}

/** Only a term of two or more Latin letters is tried as pinyin initials. */
export const isInitialsTerm = (term: string): boolean => /^[a-z]{2,}$/.test(term);

const CJK = /[\u3400-\u9fff\uf900-\ufaff]/;

/**
 * What each UTF-16 unit of the text may match as initials: a Chinese character's initials, any
 * other unit itself folded. Null for a text without Chinese characters.
 */
export function initialsOfText(text: string, initialsOf: InitialsOf): string[] | null {
  if (!CJK.test(text)) return null;
  const folded = foldText(text);
  const sets: string[] = new Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    sets[i] = CJK.test(ch) ? initialsOf(ch) || ch : folded[i];
  }
  return sets;
}

/** Every place the term's letters are initials of consecutive characters, not overlapping. */
export function initialsRanges(sets: readonly string[], term: string): Range[] {
  const out: Range[] = [];
  const n = term.length;
  for (let i = 0; i + n <= sets.length; i++) {
    let k = 0;
    while (k < n && sets[i + k].includes(term[k])) k++;
    if (k === n) {
      out.push([i, i + n]);
      i += n - 1;
    }
  }
  return out;
}

/** Every occurrence of every term in the folded text, as ranges. */
export function termRanges(folded: string, terms: readonly string[]): Range[] {
  const out: Range[] = [];
  for (const term of terms) {
    for (let at = folded.indexOf(term); at >= 0; at = folded.indexOf(term, at + term.length)) out.push([at, at + term.length]);
  }
  return out;
}

/** Sorted ranges with overlapping and touching ones joined. */
export function mergeRanges(ranges: readonly Range[]): Range[] {
  const sorted = [...ranges].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const out: [number, number][] = [];
  for (const [s, e] of sorted) {
    const last = out[out.length - 1];
    if (last && s <= last[1]) last[1] = Math.max(last[1], e);
    else out.push([s, e]);
  }
  return out;
}

const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

/** Line breaks and tabs shown as spaces, one for one, so the positions stay. */
const oneLine = (text: string): string => text.replace(/[\r\n\t]/g, " ");

/**
 * The text cut to about `width` units around its first match (with "…" where it was cut), on
 * one line, in segments with the matches marked. The whole text when it is short enough.
 */
export function snippet(text: string, ranges: readonly Range[], width = 48, before = 14): Segment[] {
  const merged = mergeRanges(ranges);
  let from = 0;
  if (text.length > width && merged.length) from = Math.max(0, Math.min(merged[0][0] - before, text.length - width));
  if (from > 0 && isLowSurrogate(text.charCodeAt(from))) from--;
  let to = Math.min(text.length, from + width);
  if (to < text.length && isLowSurrogate(text.charCodeAt(to))) to++;
  const out: Segment[] = [];
  const push = (s: string, hit: boolean) => {
    if (!s) return;
    const last = out[out.length - 1];
    if (last && last.hit === hit) last.text += s;
    else out.push({ text: s, hit });
  };
  if (from > 0) push("…", false);
  let at = from;
  for (const [s, e] of merged) {
    if (e <= from || s >= to) continue;
    push(oneLine(text.slice(at, Math.max(at, s))), false);
    push(oneLine(text.slice(Math.max(s, from), Math.min(e, to))), true);
    at = Math.min(e, to);
  }
  push(oneLine(text.slice(at, to)), false);
  if (to < text.length) push("…", false);
  return out;
}
