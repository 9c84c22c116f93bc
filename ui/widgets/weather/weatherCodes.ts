/** The line icon beside a temperature and the advice line; the code texts live in state. */

import type { IconName } from "../../components/icons";

export { codeEmoji, codeText } from "../../state/weatherCodes";

const between = (c: number, lo: number, hi: number) => c >= lo && c <= hi;
const isSnow = (c: number) => between(c, 71, 77) || c === 85 || c === 86;
const isRain = (c: number) => between(c, 51, 67) || between(c, 80, 82);

/** The line icon beside a temperature: sun, cloud, rain drop, snow sparkle, else wind. */
export function codeIcon(code: number): IconName {
  if (code <= 2) return "sun";
  if (between(code, 3, 48)) return "cloud";
  if (isRain(code)) return "drop";
  if (isSnow(code)) return "sparkle";
  return "wind";
}

/** The day's advice for the current weather; the first matching line wins. */
export function adviceLine(w: { temp: number; wind: number; humidity: number; code: number }): string {
  const { temp: t, wind, humidity: h, code: c } = w;
  if (isSnow(c)) return t <= -10 ? "雪天路滑又冷，出门裹厚点，走路慢半步" : "下雪了，鞋别穿滑的";
  if (c >= 95) return "打雷了，别在窗边久待，电脑记得存盘";
  if (isRain(c)) return "有雨，伞放包里，别赌它不下";
  if (wind >= 25) return "风挺大，出门把帽子压好";
  if (t <= -15) return "零下十几度，出门帽子围巾手套三件套";
  if (t <= -5) return "挺冷的，羽绒服别嫌厚";
  if (t <= 5) return "零度上下，外套别少穿，手会僵";
  if (t <= 12) return "微冷，薄外套刚好，别急着换单衣";
  if (t <= 20) return "温度舒服，开窗透气正合适";
  if (t <= 28) return "有点暖，多喝两口水";
  if (t <= 34) return "偏热，空调别对着脖子吹";
  if (h < 25) return "又热又干，水和加湿器都安排上";
  return "很热，能不出门就别出门";
}
