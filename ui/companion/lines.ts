/** zi's lines and the picker that chooses one for a kind of speech. */

import type { PetMood } from "../components/petLook";

/** "due": a task's due time (dueReminders.ts), in a line of its own. */
export type SpeechKind = "water" | "stand" | "done" | "hello" | "due";

export const LINES: Record<Exclude<SpeechKind, "due">, readonly string[]> = {
  water: [
    "咕噜咕噜～该喝水啦，一杯水换半小时清醒",
    "嘴巴干了吧？我盯着呢，去倒杯水",
    "喝水时间到！别等渴了才想起来",
    "我给你数着呢，今天第 {n} 杯水？",
  ],
  stand: [
    "坐太久了，站起来伸个懒腰吧～",
    "起身走两步，肩膀会谢谢你",
    "腰：我快僵了。人：好，我起。",
    "站一会儿，看看窗外，眼睛也歇歇",
  ],
  done: ["又完成一件，厉害呀！", "打勾的声音真好听～", "记下来了，今天的次数都在「提醒」页里"],
  hello: ["我来啦，今天也一起加油～", "有事叫我，没事我就趴这儿晒太阳", "记得喝水哦，我会提醒你的"],
};

export interface Line {
  text: string;
  mood: PetMood;
}

/** One line of the kind's pool, chosen uniformly; "{n}" becomes max(1, n). Unknown kinds say hello. */
export function pickLine(kind: string, n = 0, random: () => number = Math.random): Line {
  const pool = kind === "water" || kind === "stand" || kind === "done" ? LINES[kind] : LINES.hello;
  const index = Math.min(pool.length - 1, Math.floor(random() * pool.length));
  const text = pool[index].replace("{n}", String(Math.max(1, n)));
  const mood: PetMood = kind === "water" ? "thirsty" : kind === "stand" ? "tired" : "happy";
  return { text, mood };
}
