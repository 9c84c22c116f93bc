/** The pet zi: the mood's picture at a size, tinted by the colour, with the mood's mark. */

import { useEffect, useRef, type CSSProperties } from "react";
import type { PetColor } from "../state/document";
import { colorFilter, markBox, moodLook, pictureUrl, type PetMood } from "./petLook";
import { heldTrack, steppedMotion, type Pose } from "./steppedMotion";
import "./pet-figure.css";

export type { PetMood } from "./petLook";

const still = (transform: string): Pose => ({ transform, opacity: "" });
const rest = still("");
const lifted = still("translateY(-0.75px) scale(1.0075, 0.9925)");
const top = still("translateY(-1.5px) scale(1.015, 0.985)");

/** The breath: a 3.4 s loop that at its middle lifts the figure 1.5 px and scales it to 1.015 ×
 *  0.985, as still poses on its ease-in-out curve (cubic-bezier(.42, 0, .58, 1)): half way up
 *  from the first quarter, the top from three eighths to five, half way down again until seven
 *  eighths. A movement this small looks the same (the poses left out are within a fifth of a
 *  pixel of those shown) and the window is drawn 4 times a loop instead of 60 times a second. */
export const breathTrack = heldTrack(3400, [
  { at: 0, pose: rest },
  { at: 0.25, pose: lifted },
  { at: 0.375, pose: top },
  { at: 0.625, pose: lifted },
  { at: 0.875, pose: rest },
]);

export function PetFigure({ size = 64, mood = "idle", color = "mint", breathing = false }: {
  size?: number;
  mood?: PetMood | string;
  color?: PetColor | string;
  /** The pet window and the in-window pet breathe; every other place shows it still. */
  breathing?: boolean;
}) {
  const look = moodLook(mood);
  const box: CSSProperties = { width: size, height: size };
  const picture = useRef<HTMLImageElement>(null);
  useEffect(() => {
    const target = picture.current;
    if (!breathing || !target) return;
    // The pet breathes while someone is at the computer, whichever window is in front.
    return steppedMotion.play([{ target, track: breathTrack }], "present");
  }, [breathing]);
  return (
    <span className={breathing ? "pet-figure breathing" : "pet-figure"} style={box} data-mood={look.picture} data-testid="pet.figure">
      <img
        ref={picture}
        src={pictureUrl(look.picture)}
        alt="zi"
        width={size}
        height={size}
        draggable={false}
        style={{ filter: colorFilter(color) }}
      />
      {look.mark === "drop" && <span className="pet-mark drop" style={markBox("drop", size)} data-testid="pet.mark.drop" />}
      {look.mark === "zz" && <span className="pet-mark zz" style={markBox("zz", size)} data-testid="pet.mark.zz">z z</span>}
      {look.mark === "bang" && <span className="pet-mark bang" style={markBox("bang", size)} data-testid="pet.mark.bang">！</span>}
    </span>
  );
}
