/** What a WMO weather code reads as, and its emoji: shared by the weather views and the pet. */

const CODES: Record<number, readonly [text: string, emoji: string]> = {
  0: ["晴", "☀️"],
  1: ["晴间多云", "🌤️"],
  2: ["多云", "⛅"],
  3: ["阴", "☁️"],
  45: ["有雾", "🌫️"],
  48: ["雾凇", "🌫️"],
  51: ["小毛雨", "🌦️"],
  53: ["毛毛雨", "🌦️"],
  55: ["密毛雨", "🌦️"],
  56: ["冻毛雨", "🌧️"],
  57: ["冻毛雨", "🌧️"],
  61: ["小雨", "🌧️"],
  63: ["中雨", "🌧️"],
  65: ["大雨", "🌧️"],
  66: ["冻雨", "🌧️"],
  67: ["冻雨", "🌧️"],
  71: ["小雪", "🌨️"],
  73: ["中雪", "🌨️"],
  75: ["大雪", "❄️"],
  77: ["雪粒", "🌨️"],
  80: ["阵雨", "🌦️"],
  81: ["阵雨", "🌦️"],
  82: ["暴阵雨", "⛈️"],
  85: ["阵雪", "🌨️"],
  86: ["强阵雪", "🌨️"],
  95: ["雷阵雨", "⛈️"],
  96: ["雷暴冰雹", "⛈️"],
  99: ["强雷暴冰雹", "⛈️"],
};
const UNKNOWN = ["说不清", "🌥️"] as const;

export function codeText(code: number): string {
  return (CODES[code] ?? UNKNOWN)[0];
}

export function codeEmoji(code: number): string {
  return (CODES[code] ?? UNKNOWN)[1];
}
