/** The gallery's eight built-in pictures (1920 × 1080 JPEG, drawn from the SVG files beside them). */

import biejuan from "./pictures/biejuan.jpg";
import chuangbian from "./pictures/chuangbian.jpg";
import facai from "./pictures/facai.jpg";
import jiayou from "./pictures/jiayou.jpg";
import linjian from "./pictures/linjian.jpg";
import moyu from "./pictures/moyu.jpg";
import xiaban from "./pictures/xiaban.jpg";
import zuiti from "./pictures/zuiti.jpg";

export type WallpaperGroup = "打工人" | "风景";

export interface BuiltinWallpaper {
  id: string;
  name: string;
  tip: string;
  group: WallpaperGroup;
  /** Address of the picture, relative to the page. */
  url: string;
}

export const BUILTIN_WALLPAPERS: readonly BuiltinWallpaper[] = [
  { id: "zuiti", name: "嘴替", tip: "替你说话", group: "打工人", url: zuiti },
  { id: "facai", name: "发财", tip: "今天也在努力赚钱", group: "打工人", url: facai },
  { id: "xiaban", name: "准时下班", tip: "六点一到，人就没影", group: "打工人", url: xiaban },
  { id: "moyu", name: "摸鱼", tip: "工作要慢，茶要热", group: "打工人", url: moyu },
  { id: "jiayou", name: "今天也加油", tip: "慢一点也没关系", group: "打工人", url: jiayou },
  { id: "biejuan", name: "别卷了", tip: "世界很大，人得松弛", group: "打工人", url: biejuan },
  { id: "linjian", name: "林间晨雾", tip: "山里有水声", group: "风景", url: linjian },
  { id: "chuangbian", name: "窗边书桌", tip: "右边留白放图标", group: "风景", url: chuangbian },
];
