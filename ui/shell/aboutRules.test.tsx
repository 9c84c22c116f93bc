import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { asBuildInfo } from "../state/host";
import { AboutPage } from "./AboutPage";
import { aboutBuildLine, shownVersion } from "./aboutRules";
import { UI_VERSION } from "./sections";

const info = { version: "1.2.0", date: "2026-12-30", commit: "b73b8ea798ee" };

describe("the about page's version", () => {
  it("comes from the VERSION file in the UI and from the host when it answers", () => {
    expect(UI_VERSION).toMatch(/^\d+\.\d+\.\d+/);
    expect(shownVersion(null)).toBe(UI_VERSION);
    expect(shownVersion(info)).toBe("1.2.0");
    expect(aboutBuildLine(info)).toBe("构建于 2026-12-30 · 提交 b73b8ea798ee");
  });

  it("reads only a complete answer of build_info", () => {
    expect(asBuildInfo(info)).toEqual(info);
    expect(asBuildInfo({ ...info, extra: 1 })).toEqual(info);
    for (const bad of [null, "1.2.0", { version: "1.2.0", date: "2026-12-30" }, { ...info, commit: 7 }]) {
      expect(asBuildInfo(bad)).toBeNull();
    }
  });

  it("shows the build line only when the host told it", () => {
    const quote = { text: "别怕慢，怕的是停。", author: "" };
    const withHost = renderToStaticMarkup(<AboutPage petColor="mint" quote={quote} build={info} />);
    expect(withHost).toContain("禾苗助手 v1.2.0 · ");
    expect(withHost).toContain("构建于 2026-12-30 · 提交 b73b8ea798ee");
    const alone = renderToStaticMarkup(<AboutPage petColor="mint" quote={quote} build={null} />);
    expect(alone).toContain(`禾苗助手 v${UI_VERSION} · `);
    expect(alone).not.toContain("构建于");
  });
});
