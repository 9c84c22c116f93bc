/** The pet zi: the mood's picture at a size, tinted by the colour, with the mood's mark. */

import type { CSSProperties } from "react";
import type { PetColor } from "../state/document";
import { colorFilter, markBox, moodLook, pictureUrl, type PetMood } from "./petLook";
import "./pet-figure.css";

export type { PetMood } from "./petLook";

export function PetFigure({ size = 64, mood = "idle", color = "mint", breathing = false }: {
  size?: number;
  mood?: PetMood | string;
  color?: PetColor | string;
  /** The pet window and the in-window pet breathe; every other place shows it still. */
  breathing?: boolean;
}) {
  const look = moodLook(mood);
  const box: CSSProperties = { width: size, height: size };
  return (
    <span className={breathing ? "pet-figure breathing" : "pet-figure"} style={box} data-mood={look.picture} data-testid="pet.figure">
      <img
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
