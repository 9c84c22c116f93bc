import { describe, expect, it } from "vitest";
import { configFromPage, DEFAULT_CONFIG, hostConfig } from "./config";

const pageWith = (text: string | null) => ({
  getElementById: (id: string) => (id === "hm-config" && text !== null ? { textContent: text } : null),
});

describe("configFromPage", () => {
  it.each([
    ["the host's block", '{"serviceBase":"http://127.0.0.1:17864","photoBase":"http://x\\u003c"}', { serviceBase: "http://127.0.0.1:17864", photoBase: "http://x<" }],
    ["an empty block (browser mode)", "", undefined],
    ["no block", null, undefined],
    ["a block that is not JSON", "{serviceBase:", undefined],
  ])("reads %s", (_name, text, expected) => {
    expect(configFromPage(pageWith(text))).toEqual(expected);
  });
});

describe("hostConfig", () => {
  it("takes given addresses and fills the rest with the defaults", () => {
    expect(hostConfig({ serviceBase: "http://s", weatherBase: "", geocodeBase: 7 })).toEqual({
      ...DEFAULT_CONFIG,
      serviceBase: "http://s",
    });
    expect(hostConfig(undefined)).toEqual(DEFAULT_CONFIG);
  });
});
