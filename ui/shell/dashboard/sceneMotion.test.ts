import { describe, expect, it } from "vitest";
import { trackAt } from "../../components/steppedMotion";
import { moteTrack, pictureTrack } from "./sceneMotion";

describe("the desk scene's movements", () => {
  it("shows the first pose during the delay and then loops", () => {
    const track = moteTrack(2000);
    expect(trackAt(track, 500)).toEqual({ pose: track.pose(0), wait: 1500 });
    expect(trackAt(track, 2000 + 6000 + 130).pose).toEqual(track.pose(130));
    expect(track.pose(0)).toEqual({ transform: "translateY(0px)", opacity: "0" });
    expect(track.pose(1250)).toEqual({ transform: "translateY(-14px)", opacity: "0.9" });
  });

  it("breathes the picture in 500 ms steps to 1.018 and 1 px up at the middle", () => {
    expect(pictureTrack.pose(3500).transform).toBe("scale(1.018) translateY(-1px)");
    expect(pictureTrack.pose(3499)).toEqual(pictureTrack.pose(3000));
    expect(pictureTrack.next(3100)).toBe(3500);
  });
});
