import { describe, expect, it } from "vitest";
import { BOM, csvCell, csvText, type Cell } from "./csv";
import { escapeText, foldLine, icsText, nextDay, utcStamp } from "./ics";

const octets = (s: string) => new TextEncoder().encode(s).length;

describe("csv cells", () => {
  it.each([
    ["plain text", "plain text"],
    ["中文，全角逗号", "中文，全角逗号"],
    ["a,b", '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ["two\r\nlines", '"two\r\nlines"'],
    ["line\nbreak", '"line\nbreak"'],
    // Spreadsheet programs run these as formulas: an apostrophe makes them text.
    ["=1+1", "'=1+1"],
    ["+86 138", "'+86 138"],
    ["-2+3", "'-2+3"],
    ["@SUM(A1)", "'@SUM(A1)"],
    ["\tTAB", "'\tTAB"],
    ['=HYPERLINK("x","y")', '"\'=HYPERLINK(""x"",""y"")"'],
    ["a=b", "a=b"],
    [" lead", " lead"],
    ["", ""],
  ])("%j is written %j", (cell, written) => {
    expect(csvCell(cell)).toBe(written);
  });

  it.each([
    [12.5, "12.5"],
    [0, "0"],
    [-3, "-3"],
    [Number.NaN, ""],
    [null, ""],
  ] as [Cell, string][])("%j is written %j", (cell, written) => {
    expect(csvCell(cell)).toBe(written);
  });

  it("a file starts with the byte-order mark and ends every line with CRLF", () => {
    const text = csvText(["任务", "分钟"], [["写周报", 30], ["a,b", null]]);
    expect(text.startsWith(BOM)).toBe(true);
    expect([...new TextEncoder().encode(text).slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect(text.slice(1)).toBe('任务,分钟\r\n写周报,30\r\n"a,b",\r\n');
  });
});

describe("ics text", () => {
  it.each([
    ["会议; 准备, 材料", "会议\\; 准备\\, 材料"],
    ["C:\\path", "C:\\\\path"],
    ["第一行\n第二行", "第一行\\n第二行"],
    ["crlf\r\nand cr\rend", "crlf\\nand cr\\nend"],
    ["plain", "plain"],
  ])("%j escapes to %j", (text, escaped) => {
    expect(escapeText(text)).toBe(escaped);
  });

  const unfold = (s: string) => s.replaceAll("\r\n ", "");
  it.each([
    ["75 ASCII octets stay one line", "S".repeat(75), 1],
    ["76 ASCII octets fold once", "S".repeat(76), 2],
    ["25 Chinese characters are 75 octets", "字".repeat(25), 1],
    ["26 Chinese characters fold", "字".repeat(26), 2],
    ["a mix that would cut a character at octet 75", `SUMMARY:${"a".repeat(66)}禾苗桌面`, 2],
    ["four-octet characters are never cut", "🌱".repeat(40), 3],
    ["a long description", `DESCRIPTION:${"周报要写清楚；".repeat(30)}`, 9],
  ])("%s", (_, line, parts) => {
    const folded = foldLine(line);
    const lines = folded.split("\r\n");
    expect(lines).toHaveLength(parts);
    expect(unfold(folded)).toBe(line);
    lines.forEach((l, i) => {
      expect(octets(l)).toBeLessThanOrEqual(75);
      if (i > 0) expect(l.startsWith(" ")).toBe(true);
      // No part holds half a character.
      expect(l).not.toContain("\uFFFD");
      expect(new TextDecoder("utf-8", { fatal: true }).decode(new TextEncoder().encode(l))).toBe(l);
    });
  });

  it("a timed event is floating, a day is a DATE, the stamp is UTC", () => {
    const stamp = Date.UTC(2026, 2, 8, 7, 15, 0);
    const text = icsText({
      name: "日历",
      stamp,
      events: [
        { uid: "a@x", summary: "截止：周报", start: { date: "2026-03-09", time: "15:00" }, minutes: 15 },
        { uid: "b@x", summary: "春节", start: { date: "2026-02-15" }, endDay: "2026-02-24", transparent: true },
      ],
    });
    const lines = text.split("\r\n");
    expect(text.endsWith("END:VCALENDAR\r\n")).toBe(true);
    expect(text.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n")).toBe(true);
    expect(lines).toContain("DTSTAMP:20260308T071500Z");
    expect(lines).toContain("DTSTART:20260309T150000");
    expect(lines).toContain("DURATION:PT15M");
    expect(lines).toContain("DTSTART;VALUE=DATE:20260215");
    expect(lines).toContain("DTEND;VALUE=DATE:20260224");
    expect(lines).toContain("TRANSP:TRANSPARENT");
    expect(text).not.toMatch(/\r(?!\n)|(?<!\r)\n/);
  });

  it.each([
    ["2026-02-28", "2026-03-01"],
    ["2028-02-28", "2028-02-29"],
    ["2026-12-31", "2027-01-01"],
  ])("the day after %s is %s", (day, after) => expect(nextDay(day)).toBe(after));

  it("stamps are UTC whatever the local zone", () => expect(utcStamp(Date.UTC(2027, 0, 2, 3, 4, 5))).toBe("20270102T030405Z"));
});
