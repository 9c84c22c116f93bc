/** The quote of the day: one line of a fixed list, the same all day, in list order through the year. */

export interface Quote {
  text: string;
  author?: string;
}

export const QUOTES: readonly Quote[] = [
  { text: "把事做完，比做得完美重要。" },
  { text: "慢慢来，比较快。" },
  { text: "先做完，再做好。", author: "工程师口头禅" },
  { text: "今天只推进一步，也比站着强。" },
  { text: "别怕慢，怕的是停。" },
  { text: "手上的活儿，是最好的人脉。" },
  { text: "睡不着的时候，就把明天的第一步写下来。" },
  { text: "你不是没能力，你只是没开始。" },
  { text: "赚不到大钱的时候，先赚到经验。" },
  { text: "把复杂的事拆成能动手的小事。" },
  { text: "认真做事的人，运气都不会太差。" },
  { text: "客户要的不是完美，是靠谱。" },
  { text: "能被重复的，才叫本事。" },
  { text: "与其焦虑三年后，不如做好今天这一小时。" },
  { text: "先解决吃饭问题，再谈理想。" },
  { text: "每一个成品，都是改出来的。" },
  { text: "别跟别人比进度，跟自己比耐心。" },
  { text: "今天多写一行文档，明天少解释十句。" },
  { text: "手停口停的时候，最该练的是手艺。" },
  { text: "把不确定的事，变成可交付的东西。" },
  { text: "少一点内耗，多一点交付。" },
  { text: "你熬的那些夜，会变成手上的活。" },
  { text: "做产品的人，先做自己的第一个用户。" },
  { text: "会做的人不缺活，缺的是定价的底气。" },
  { text: "早起一小时，等于多活半天。" },
  { text: "计划写下来，才有被执行的可能。" },
  { text: "别让情绪替你做决定。" },
  { text: "今天认真收工，明天才好开工。" },
  { text: "重复的事交给工具，动脑的事留给自己。" },
  { text: "手艺人的安全感，来自下一单。" },
  { text: "做完一件小事，大脑会奖励你继续。" },
  { text: "把桌面收拾干净，脑子也跟着清爽。" },
  { text: "少刷十分钟，多赚十块钱。" },
  { text: "不是所有努力都有回报，但都会有积累。" },
  { text: "先做能卖钱的，再做想做的。" },
  { text: "别用忙，掩盖没想清楚。" },
  { text: "今天能交付的，不要留到明天。" },
  { text: "别人帮你是情分，自己扛住是本分。" },
  { text: "进步不在大事，在每天少犯一个错。" },
  { text: "做难而正确的事，时间会站你这边。" },
  { text: "被拒绝一百次，你还在往前，这就够了。" },
  { text: "把抱怨的时间，换成改一行代码。" },
  { text: "会算账的人，才敢谈理想。" },
  { text: "身体是本钱，别拿它换进度。" },
  { text: "今天也要好好吃饭。" },
  { text: "做完了就夸夸自己，这事儿没人替你做。" },
  { text: "工具越顺，人越自由。" },
  { text: "先跑通，再优化。" },
  { text: "怕什么，试一下又不要钱。" },
  { text: "你的节奏，不用跟别人的日历对齐。" },
  { text: "一周做成一件事，一年就是五十件。" },
  { text: "情绪上来先停三分钟，别回消息。" },
  { text: "报价要敢报，活儿要敢接。" },
  { text: "不擅长的事，先做三遍再说不会。" },
  { text: "月底看账本，比月初看鸡汤有用。" },
  { text: "留一点余量，日子才不会崩。" },
  { text: "把手上的事做好，机会自己会找上门。" },
  { text: "慢一点没关系，方向别错。" },
  { text: "今天也值得被认真对待。" },
];

const DAY_MS = 86_400_000;

/**
 * Whole days from 1 January of the date's year to the date. Counted on the calendar (both days
 * taken at UTC midnight), so a daylight-saving shift cannot move the change of quote off midnight.
 */
export function dayOfYear(date: Date | number): number {
  const d = typeof date === "number" ? new Date(date) : date;
  return Math.round((Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) - Date.UTC(d.getFullYear(), 0, 1)) / DAY_MS);
}

/** 1 January shows the first quote; the list runs in order and starts again every 59 days. */
export function quoteOfDay(date: Date | number): Quote {
  const n = dayOfYear(date);
  return QUOTES[((n % QUOTES.length) + QUOTES.length) % QUOTES.length];
}

/** What the about page says of the quotes when the day's has no author. */
export const QUOTE_ROTATION = `每天自动换一条，${QUOTES.length} 句轮着来`;
