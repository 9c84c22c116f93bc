/**
 * The desk scene: the watercolour of the user at the desk (morning in the light theme, evening in
 * the dark one) breathing slowly, with the screen's glow, three rising motes and two drifting
 * leaves, and around it the week's and today's labels, the pet and today's progress. The
 * movements are stepped from script (sceneMotion.ts): they move only while the main window is in
 * front and someone is at the computer, stop while the window is hidden and rest when motion is
 * reduced.
 */

import { memo, useEffect, useRef } from "react";
import { steppedMotion } from "../../components/steppedMotion";
import { sceneTracks } from "./sceneMotion";
import { Icon } from "../../components/icons";
import { PetFigure } from "../../components/PetFigure";
import type { PetColor, Theme } from "../../state/document";

export interface DeskSceneProps {
  theme: Theme;
  petColor: PetColor;
  weekDone: number;
  doing: number;
  petLine: string;
  progress: number;
}

export const DeskScene = memo(function DeskScene({ theme, petColor, weekDone, doing, petLine, progress }: DeskSceneProps) {
  const art = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const root = art.current;
    if (!root) return;
    const targets = sceneTracks.flatMap(({ selector, track }) => {
      const target = root.querySelector<HTMLElement>(selector);
      return target ? [{ target, track }] : [];
    });
    return steppedMotion.play(targets, "front");
  }, []);
  return (
    <div className="scene" data-testid="scene">
      <div className="scene-art" ref={art}>
        <img className="scene-picture" src={`scene/desk-${theme === "dark" ? "dark" : "light"}.png`} alt="禾苗在桌前工作" draggable={false} />
        <span className="scene-glow" />
        <span className="scene-mote m1" />
        <span className="scene-mote m2" />
        <span className="scene-mote m3" />
        <span className="scene-leaf l1"><Icon name="leaf" size={14} /></span>
        <span className="scene-leaf l2"><Icon name="leaf" size={11} /></span>
      </div>
      <div className="scene-label week" data-testid="scene.weekDone">
        <span>本周完成</span><strong>{weekDone} 项</strong>
      </div>
      <div className="scene-label doing" data-testid="scene.doing">
        <span>进行中</span><strong>{doing} 件</strong>
      </div>
      <div className="scene-bottom">
        <div className="scene-pet" data-testid="scene.pet">
          <PetFigure size={24} mood="happy" color={petColor} />
          <span>{petLine}</span>
        </div>
        <div className="scene-progress" data-testid="scene.progress">
          <div className="scene-progress-line"><span>今日进度</span><strong data-testid="scene.progress.value">{progress}%</strong></div>
          <div className="scene-progress-bar"><span style={{ width: `${progress}%` }} /></div>
        </div>
      </div>
    </div>
  );
});
