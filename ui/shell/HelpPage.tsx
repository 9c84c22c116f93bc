const FIRST_DAY: [string, string][] = [
  ["第一次打开", "先看一眼工作台：今天的日期、离下班还有多久、今天已经赚了多少，都在这一屏。"],
  ["写上你的名字", "到「设置」里填称呼、上下班时间和月薪，问候语、日报标题和今日已赚都会跟着变。"],
  ["建分类和项目", "到「项目」里先建几个分类（比如 信息化建设、宣传），再建项目并勾上它属于哪些分类。"],
  ["早上排计划", "在「今日计划」里写下今天的任务，挑出三件要事；开始做哪件，就点它的计时按钮。"],
  ["下班收工", "到点后工作台会提示收工：把没做完的顺延或删掉，写下明天的三件事，日报自动生成，再一键下班打卡。"],
];

const FOUR_ACTIONS: [string, string][] = [
  ["上班", "点右上角「上班打卡」，记下今天几点开工。"],
  ["干活", "给正在做的任务开计时，顶部会一直显示正在做什么、做了多久。"],
  ["随手记", "按 Ctrl+K 或点「记一笔」，想到什么先记下来。"],
  ["收工", "走一遍收工流程，日报、加班时长和明天的计划一次搞定。"],
];

const DESK_THINGS: [string, string][] = [
  ["桌宠 zi", "浮在桌面上，到点提醒你喝水、起身活动；按住可以拖到任何地方。"],
  ["桌面卡片", "贴在桌面底层，显示今天的计划和钉住的便利签，软件最小化也看得到。"],
  ["提醒页", "在「提醒」里调喝水、起身的间隔，开关上下班打卡提醒。"],
];

/** Where the program runs, as it is built: the Linux desktop, Windows, and any browser in serve mode. */
export const REQUIREMENTS =
  "Linux 桌面；Windows 10 或 11，有系统的 WebView2 组件时用它显示，没有就在 Edge 浏览器的窗口里打开；" +
  "没有图形桌面的电脑上，程序也能在浏览器里用：打开它启动时给出的地址。屏幕宽度 1280 以上用起来最舒服。";

const FAQ: [string, string][] = [
  ["第一次打开什么都没有？", "正常。数据都从你自己录入开始：先建分类和项目，再写今天的任务。"],
  ["怎么清空全部数据？", "「设置」最下面的数据区可以清空，清空前建议先导出一份备份，设置项会保留。"],
  ["点了 × 软件就没了？", "没有退出，只是收到了系统托盘里；要真正退出，请在托盘图标的菜单里选退出。"],
  ["桌宠挡住东西了怎么办？", "按住 zi 拖到别处即可，位置会记住；也可以在设置里关掉桌宠。"],
  ["桌面卡片一闪一闪？", "卡片每隔几秒会和主窗口对一次数据，偶尔重绘属于正常；一直闪的话重开一次卡片。"],
  ["换了新电脑怎么办？", "在旧电脑的设置里导出备份文件，到新电脑上导入；登录了账号的话，在新电脑上登录同一个账号，到「我的」里点「从云端更新下来」。"],
  ["数据存在哪里？", "程序旁边的 data 文件夹里，有数据库 hemiao.db 和每天的备份；设置页可以直接打开这个文件夹。"],
  ["可以只拷贝程序文件吗？", "可以。程序是一个文件加旁边的 data 文件夹，连同 data 一起拷走，数据就跟着走。"],
];

function Pairs({ items }: { items: [string, string][] }) {
  return (
    <dl className="faq">
      {items.map(([k, v]) => (
        <div key={k}>
          <dt>{k}</dt>
          <dd>{v}</dd>
        </div>
      ))}
    </dl>
  );
}

export function HelpPage() {
  return (
    <div className="section-body" data-testid="help">
      <div className="card">
        <h3 style={{ margin: "0 0 8px" }}>第一天，这样走一遍</h3>
        <ol className="steps">
          {FIRST_DAY.map(([k, v]) => (
            <li key={k}><strong>{k}</strong>：{v}</li>
          ))}
        </ol>
      </div>
      <div className="card">
        <h3 style={{ margin: "0 0 8px" }}>一天里的四个动作</h3>
        <Pairs items={FOUR_ACTIONS} />
      </div>
      <div className="card">
        <h3 style={{ margin: "0 0 8px" }}>项目 → 分类 → 任务</h3>
        <p style={{ margin: 0 }}>
          项目装任务，分类决定日报里的段落。一个项目可以带几个分类，任务可以自己选分类；没选时跟着项目唯一的那个分类走。
        </p>
        <p className="muted" style={{ margin: "8px 0 0" }}>
          例子：项目「门户网站改版」带着分类「信息化建设工作」，任务「核对改版清单」完成后，日报里就写在「一、信息化建设工作」下面。
        </p>
      </div>
      <div className="card">
        <h3 style={{ margin: "0 0 8px" }}>桌面上的三样东西</h3>
        <Pairs items={DESK_THINGS} />
      </div>
      <div className="card">
        <h3 style={{ margin: "0 0 8px" }}>装给别人用</h3>
        <p style={{ margin: 0 }}>把程序文件拷给同事直接打开即可，或者把安装包发给他；每个人的数据都在自己电脑上，互不影响。</p>
        <h3 style={{ margin: "14px 0 8px" }}>运行要求</h3>
        <p style={{ margin: 0 }}>{REQUIREMENTS}</p>
      </div>
      <div className="card">
        <h3 style={{ margin: "0 0 8px" }}>常见问题</h3>
        <Pairs items={FAQ} />
      </div>
    </div>
  );
}
