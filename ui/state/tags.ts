/**
 * Tags (标签) live in a task's title as text: "写周报 #宣传". A tag is "#" (or the full-width
 * "＃") followed by letters, digits, "_" or "-"; it ends at a space, a punctuation mark or the
 * next "#". A "#" right after a Latin letter or digit starts no tag, so "C#" and "No.3#" stay
 * plain text. Tags compare without regard to Latin case; the first spelling met is shown.
 */

export interface TagRange {
  /** The tag without its "#". */
  tag: string;
  /** Where "#tag" starts and ends in the title. */
  start: number;
  end: number;
}

const TAG_CHARS = /[\p{L}\p{N}\p{M}_-]/u;
const TAG_RUN = /[#＃]([\p{L}\p{N}\p{M}_-]+)/gu;
const WORD_BEFORE = /[0-9A-Za-z]/;

/** The key two spellings of one tag share. */
export const tagKey = (tag: string): string => tag.toLowerCase();

/** Every "#tag" of the title, in order. */
export function tagRanges(title: string): TagRange[] {
  const out: TagRange[] = [];
  for (const m of title.matchAll(TAG_RUN)) {
    const start = m.index;
    if (start > 0 && WORD_BEFORE.test(title[start - 1])) continue;
    out.push({ tag: m[1], start, end: start + m[0].length });
  }
  return out;
}

/** The title's tags, each once, in the order they first appear. */
export function tagsOf(title: string): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const r of tagRanges(title)) {
    const key = tagKey(r.tag);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(r.tag);
  }
  return out;
}

export function hasTag(title: string, tag: string): boolean {
  const key = tagKey(tag);
  return tagRanges(title).some((r) => tagKey(r.tag) === key);
}

/** Cuts the given ranges out of the title and tidies the spaces they leave. */
function cut(title: string, ranges: readonly TagRange[]): string {
  let out = "";
  let at = 0;
  for (const r of ranges) {
    out += title.slice(at, r.start);
    at = r.end;
  }
  out += title.slice(at);
  return out.replace(/[ \t\u3000]{2,}/g, " ").trim();
}

/** The title as a card shows it beside its tag chips: without the tags (the whole title when it is only tags). */
export function titleWithoutTags(title: string): string {
  const ranges = tagRanges(title);
  if (!ranges.length) return title;
  return cut(title, ranges) || title;
}

/** The tag as the user typed it into a tag field ("#宣传", "宣传 "): the tag, or null when it cannot be one. */
export function cleanTag(text: string): string | null {
  const tag = text.trim().replace(/^[#＃]+/, "");
  if (!tag || ![...tag].every((ch) => TAG_CHARS.test(ch))) return null;
  return tag;
}

/** The title with the tag added at its end, unless it carries it already. */
export function withTag(title: string, tag: string): string {
  if (hasTag(title, tag)) return title;
  const head = title.trimEnd();
  return head ? `${head} #${tag}` : `#${tag}`;
}

/** The title without any "#tag" of that tag. */
export function withoutTag(title: string, tag: string): string {
  const key = tagKey(tag);
  const ranges = tagRanges(title).filter((r) => tagKey(r.tag) === key);
  return ranges.length ? cut(title, ranges) : title;
}

export interface TagCount {
  tag: string;
  count: number;
}

/** The tags of these titles with how many carry each: the most used first, then by name. */
export function tagCounts(titles: Iterable<string>): TagCount[] {
  const byKey = new Map<string, TagCount>();
  for (const title of titles) {
    if (!title.includes("#") && !title.includes("＃")) continue;
    for (const tag of tagsOf(title)) {
      const key = tagKey(tag);
      const row = byKey.get(key);
      if (row) row.count++;
      else byKey.set(key, { tag, count: 1 });
    }
  }
  return [...byKey.values()].sort((a, b) => b.count - a.count || (a.tag < b.tag ? -1 : a.tag > b.tag ? 1 : 0));
}
