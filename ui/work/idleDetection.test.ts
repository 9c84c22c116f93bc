import { describe, expect, it } from "vitest";
import { NEW_SETTINGS } from "../state/document";
import { PROBE_TEXTS, idleMinutes, probeNotice } from "./idleDetection";

describe("idle detection", () => {
  it("is off in a new document and hands the host 0 until turned on", () => {
    expect(NEW_SETTINGS.idleDetect).toBe(false);
    expect(NEW_SETTINGS.idleAfterMin).toBe(5);
    const cases: [boolean, unknown, number][] = [
      [false, 5, 0],
      [true, 3, 3],
      [true, 10, 10],
      [true, 7.4, 7],
      [true, 900, 60],
      [true, 0, 5],
      [true, "x", 5],
    ];
    for (const [idleDetect, idleAfterMin, minutes] of cases) {
      expect(idleMinutes({ idleDetect, idleAfterMin: idleAfterMin as number }), `${idleDetect} ${idleAfterMin}`).toBe(minutes);
    }
  });
});

describe("probe notice", () => {
  it("speaks only where the probe cannot see, and offers the helper where there is one", () => {
    expect(probeNotice({ probe: "x11", sees_foreground: true, helper_installable: false })).toBeNull();
    expect(probeNotice(null)).toBeNull();
    expect(probeNotice("garbage")).toBeNull();
    expect(probeNotice({ probe: "none", sees_foreground: false, helper_installable: false })).toEqual({ text: PROBE_TEXTS.blind, offer: null });
    expect(probeNotice({ probe: "gnome-shell-extension", sees_foreground: false, helper_installable: true })).toEqual({
      text: PROBE_TEXTS.blind,
      offer: PROBE_TEXTS.offer,
    });
    expect(PROBE_TEXTS.blind.startsWith("这个桌面环境不允许读取前台程序")).toBe(true);
  });
});
