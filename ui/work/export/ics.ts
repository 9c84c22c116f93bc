/**
 * iCalendar (RFC 5545) for calendar programs. Days are DATE values (a planned day is the same
 * day wherever the calendar is opened); times of the day are floating local times, as the
 * program keeps them (a task due at 15:00 is due at 15:00 on the user's clock); the stamps that
 * say when something was written are UTC. Text is escaped, and lines longer than 75 octets are
 * folded without cutting a character apart. UIDs come from the records' ids, so a calendar that
 * imports the file again updates its events instead of doubling them.
 */

/** A whole day, YYYY-MM-DD. */
export interface IcsDay {
  date: string;
}

/** A local wall-clock time: YYYY-MM-DD and HH:MM. */
export interface IcsLocalTime {
  date: string;
  time: string;
}

export interface IcsEvent {
  uid: string;
  summary: string;
  start: IcsDay | IcsLocalTime;
  /** Exclusive end day of a whole-day event (a day after `start` when left out). */
  endDay?: string;
  /** Length of a timed event in minutes. */
  minutes?: number;
  description?: string;
  categories?: readonly string[];
  /** The rule's text after "RRULE:", e.g. "FREQ=WEEKLY;BYDAY=MO". */
  rrule?: string;
  exdates?: readonly string[];
  rdates?: readonly string[];
  /** Shown as free time (holidays, make-up days). */
  transparent?: boolean;
  created?: number;
  lastModified?: number;
}

export interface IcsCalendar {
  name: string;
  /** DTSTAMP of every event: when the file was written. */
  stamp: number;
  events: readonly IcsEvent[];
}

export const PRODUCT_ID = "-//Hemiao//hmdesktop//ZH";
const MAX_OCTETS = 75;

/** TEXT escaping: backslash, semicolon, comma and line breaks. */
export function escapeText(text: string): string {
  return text.replace(/\r\n?/g, "\n").replace(/[\\;,\n]/g, (c) => (c === "\n" ? "\\n" : `\\${c}`));
}

const octets = (codePoint: number): number => (codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4);

/** A content line folded at 75 octets: each further part starts with a space after CRLF. */
export function foldLine(line: string): string {
  const parts: string[] = [];
  let part = "";
  let size = 0;
  for (const ch of line) {
    const n = octets(ch.codePointAt(0)!);
    // A continuation line spends one of its 75 octets on the leading space.
    const room = parts.length === 0 ? MAX_OCTETS : MAX_OCTETS - 1;
    if (size + n > room) {
      parts.push(part);
      part = "";
      size = 0;
    }
    part += ch;
    size += n;
  }
  parts.push(part);
  return parts.join("\r\n ");
}

const pad2 = (n: number): string => String(n).padStart(2, "0");
const compactDay = (key: string): string => key.replaceAll("-", "");

/** 20260308T071500Z */
export function utcStamp(instant: number): string {
  const d = new Date(instant);
  return `${d.getUTCFullYear()}${pad2(d.getUTCMonth() + 1)}${pad2(d.getUTCDate())}T${pad2(d.getUTCHours())}${pad2(d.getUTCMinutes())}${pad2(d.getUTCSeconds())}Z`;
}

/** The day after a date key, by the calendar alone (no time zone can shift it). */
export function nextDay(key: string): string {
  const [y, m, d] = key.split("-").map(Number);
  const next = new Date(Date.UTC(y, m - 1, d + 1));
  return `${next.getUTCFullYear()}-${pad2(next.getUTCMonth() + 1)}-${pad2(next.getUTCDate())}`;
}

function eventLines(e: IcsEvent, stamp: number): string[] {
  const lines = ["BEGIN:VEVENT", `UID:${escapeText(e.uid)}`, `DTSTAMP:${utcStamp(stamp)}`];
  if ("time" in e.start) {
    lines.push(`DTSTART:${compactDay(e.start.date)}T${e.start.time.replace(":", "")}00`, `DURATION:PT${Math.max(1, Math.round(e.minutes ?? 30))}M`);
  } else {
    lines.push(`DTSTART;VALUE=DATE:${compactDay(e.start.date)}`, `DTEND;VALUE=DATE:${compactDay(e.endDay ?? nextDay(e.start.date))}`);
  }
  if (e.rrule) lines.push(`RRULE:${e.rrule}`);
  if (e.exdates?.length) lines.push(`EXDATE;VALUE=DATE:${e.exdates.map(compactDay).join(",")}`);
  if (e.rdates?.length) lines.push(`RDATE;VALUE=DATE:${e.rdates.map(compactDay).join(",")}`);
  lines.push(`SUMMARY:${escapeText(e.summary)}`);
  if (e.description) lines.push(`DESCRIPTION:${escapeText(e.description)}`);
  if (e.categories?.length) lines.push(`CATEGORIES:${e.categories.map(escapeText).join(",")}`);
  if (e.transparent) lines.push("TRANSP:TRANSPARENT");
  if (e.created !== undefined) lines.push(`CREATED:${utcStamp(e.created)}`);
  if (e.lastModified !== undefined) lines.push(`LAST-MODIFIED:${utcStamp(e.lastModified)}`);
  lines.push("END:VEVENT");
  return lines;
}

/** The whole file, CRLF line ends, no byte-order mark. */
export function icsText(calendar: IcsCalendar): string {
  const lines = ["BEGIN:VCALENDAR", "VERSION:2.0", `PRODID:${PRODUCT_ID}`, "CALSCALE:GREGORIAN", "METHOD:PUBLISH", `X-WR-CALNAME:${escapeText(calendar.name)}`];
  for (const e of calendar.events) lines.push(...eventLines(e, calendar.stamp));
  lines.push("END:VCALENDAR");
  return `${lines.map(foldLine).join("\r\n")}\r\n`;
}
