import type { IconName } from "../components/icons";
import type { Settings } from "../state/document";

export type SectionKey =
  | "dashboard" | "plan" | "calendar" | "sticky" | "projects" | "logs" | "stats"
  | "weather" | "remind" | "wallpaper" | "my" | "about" | "help" | "settings";

export interface Section {
  key: SectionKey;
  label: string;
  icon: IconName;
  /** Title and line shown at the head of the section. */
  title: string;
  subtitle: string;
}

/** The sidebar's sections, in order. */
export const SECTIONS: readonly Section[] = [
  { key: "dashboard", label: "工作台", icon: "sun", title: "工作台", subtitle: "今天的事、时间和心情，都在这一屏" },
  { key: "plan", label: "今日计划", icon: "plan", title: "今日计划", subtitle: "先挑三件今天非做不可的，剩下的丢进四态看板慢慢推" },
  { key: "calendar", label: "计划日历", icon: "calendar", title: "计划日历", subtitle: "农历、节气、节假日一目了然，顺带看看每天到底干了什么" },
  { key: "sticky", label: "便利签", icon: "note", title: "便利签", subtitle: "贴在桌面上的一句话，能钉住、能转成任务" },
  { key: "projects", label: "项目", icon: "folder", title: "项目", subtitle: "分类用来分类，项目装任务，日报按分类自动成文" },
  { key: "logs", label: "日志", icon: "book", title: "日志", subtitle: "日报按天、周报按周，都从事实里拼出来" },
  { key: "stats", label: "统计", icon: "chart", title: "统计", subtitle: "近 14 天的节奏、时间去向和进账" },
  { key: "weather", label: "七天天气", icon: "cloud", title: "七天天气", subtitle: "数据来自 open-meteo，只读、不上报" },
  { key: "remind", label: "提醒", icon: "bell", title: "提醒", subtitle: "喝水、起身、打卡，我替你盯着；桌宠开着就由zi开口提醒" },
  { key: "wallpaper", label: "壁纸", icon: "leaf", title: "壁纸", subtitle: "铺在软件里，或者一键换成电脑桌面壁纸" },
  { key: "my", label: "我的", icon: "heart", title: "我的", subtitle: "账号和三端同步；不登录，数据也都在这台电脑上" },
  { key: "about", label: "关于我们", icon: "heart", title: "关于我们", subtitle: "一个陪你把每天的活干完的小工具" },
  { key: "help", label: "帮助", icon: "book", title: "帮助", subtitle: "从打开到收工，一条线走一遍，五分钟就会了" },
  { key: "settings", label: "设置", icon: "settings", title: "设置", subtitle: "改完即时生效，不用保存" },
];

/** The line under a section's title; the weather section's names the chosen city first. */
export function sectionSubtitle(section: Section, settings: Pick<Settings, "cityName">): string {
  return section.key === "weather" ? `${settings.cityName} · ${section.subtitle}` : section.subtitle;
}

/** The version this UI was built as, from the VERSION file at the top of the tree (vite.config.ts). */
export const UI_VERSION: string = __HM_VERSION__;
