import { describe, expect, it } from "vitest";
import { cleanTag, hasTag, tagCounts, tagsOf, titleWithoutTags, withTag, withoutTag } from "./tags";

describe("tags in a title", () => {
  it.each([
    ["none", "写周报", []],
    ["after a space", "写周报 #宣传", ["宣传"]],
    ["right after Chinese text", "写周报#宣传", ["宣传"]],
    ["at the start, several", "#宣传 #重要 写周报", ["宣传", "重要"]],
    ["ended by the next #", "#宣传#重要", ["宣传", "重要"]],
    ["ended by Chinese punctuation", "周五前（#宣传）交，#机房。", ["宣传", "机房"]],
    ["full-width hash", "巡检 ＃机房", ["机房"]],
    ["Latin, digits, _ and -", "fix #bug-12 #v2_beta", ["bug-12", "v2_beta"]],
    ["once per tag, Latin case ignored", "#Bug 修 #bug", ["Bug"]],
    ["not after a Latin letter or digit", "学 C# 和 No.3#楼", []],
    ["a lone hash", "# 标题 #", []],
  ])("%s", (_name, title, tags) => {
    expect(tagsOf(title)).toEqual(tags);
  });

  it.each([
    ["tags cut out, spaces tidied", "写 #宣传 周报 #重要", "写 周报"],
    ["no tags", "写周报", "写周报"],
    ["only tags: the whole title stays", "#宣传 #重要", "#宣传 #重要"],
  ])("a card's title: %s", (_name, title, shown) => {
    expect(titleWithoutTags(title)).toBe(shown);
  });

  it.each([
    ["added at the end", "写周报  ", "宣传", "写周报 #宣传"],
    ["into an empty title", "", "宣传", "#宣传"],
    ["kept when already there, any case", "fix #Bug", "bug", "fix #Bug"],
  ])("adding a tag: %s", (_name, title, tag, next) => {
    expect(withTag(title, tag)).toBe(next);
  });

  it.each([
    ["every occurrence", "#宣传 写周报 #宣传", "宣传", "写周报"],
    ["only that tag, not a longer one", "写 #宣传部 #宣传", "宣传", "写 #宣传部"],
    ["absent: unchanged", "写周报", "宣传", "写周报"],
  ])("removing a tag: %s", (_name, title, tag, next) => {
    expect(withoutTag(title, tag)).toBe(next);
    expect(hasTag(withoutTag(title, tag), tag)).toBe(false);
  });

  it.each([
    ["#宣传", "宣传"],
    ["  ＃机房 ", "机房"],
    ["两个 词", null],
    ["#", null],
    ["周报！", null],
  ])("a typed tag %j", (text, tag) => {
    expect(cleanTag(text)).toBe(tag);
  });

  it("counts the tags of many titles, the most used first and then by name", () => {
    expect(tagCounts(["a #乙", "b #甲 #乙", "c #丙", "d #甲", "e #乙"])).toEqual([
      { tag: "乙", count: 3 },
      { tag: "甲", count: 2 },
      { tag: "丙", count: 1 },
    ]);
  });
});
