import { useEffect, useState } from "react";
import { QUOTE_ROTATION, type Quote } from "../companion/focus/quotes";
import { PetFigure } from "../components/PetFigure";
import type { PetColor } from "../state/document";
import { host, type BuildInfo } from "../state/host";
import { aboutBuildLine, shownVersion } from "./aboutRules";
import { versionText } from "./versionText";

const FEATURES: [string, string][] = [
  ["今日计划", "三件要事加四态看板，今天做什么一眼看清"],
  ["便利签", "随手一贴，能钉在桌面，也能转成任务"],
  ["计划日历", "农历、节气、节假日，和每天做了什么"],
  ["时间轴", "自动记下时间花在了哪里，不用手动填"],
  ["今日已赚", "按月薪算出今天、这周已经挣了多少"],
  ["桌面小组件", "桌宠 zi 和桌面卡片，不打开软件也看得到"],
];

/** The host's build information once it answered; null before, and outside the host. */
function useBuildInfo(): BuildInfo | null {
  const [info, setInfo] = useState<BuildInfo | null>(null);
  useEffect(() => {
    let live = true;
    void host()
      .buildInfo()
      .then((i) => live && setInfo(i));
    return () => {
      live = false;
    };
  }, []);
  return info;
}

export function AboutPage({ petColor, quote, build }: { petColor: PetColor; quote: Quote; build?: BuildInfo | null }) {
  const asked = useBuildInfo();
  const info = build === undefined ? asked : build;
  return (
    <div className="section-body" data-testid="about">
      <div className="card" style={{ display: "flex", gap: 18, alignItems: "center" }}>
        <PetFigure size={72} mood="happy" color={petColor} />
        <div>
          <h2 style={{ margin: "0 0 6px" }}>禾苗助手 · 桌面工作台</h2>
          <p style={{ margin: "0 0 10px" }}>
            {"给每天坐在电脑前的上班族：早上排好三件要事，白天自动记下时间去向，下班前一键写好日报。" +
              "数据先存在自己电脑上，桌面上还有一只叫 zi 的小家伙提醒你喝水、起身。"}
          </p>
          <div className="chips">
            <span className="chip">本地优先</span>
            <span className="chip">不采集键盘</span>
            <span className="chip">不截图上传</span>
            <span className="chip">Linux / Windows / 浏览器</span>
          </div>
        </div>
      </div>
      <div className="tiles">
        {FEATURES.map(([name, line]) => (
          <div className="tile" key={name}>
            <strong>{name}</strong>
            <span className="muted">{line}</span>
          </div>
        ))}
      </div>
      <div className="card">
        <h3 style={{ margin: "0 0 8px" }}>今天这一句</h3>
        <p style={{ margin: 0 }}>「{quote.text}」</p>
        <p className="muted" style={{ margin: "6px 0 0" }}>{quote.author ? `— ${quote.author}` : QUOTE_ROTATION}</p>
      </div>
      <p className="muted" data-testid="about.footer">
        禾苗助手 {versionText(shownVersion(info))} · 数据保存在本机的 SQLite 数据库里，只有登录账号后才会同步到云端。
        {info && (
          <>
            <br />
            <span data-testid="about.build">{aboutBuildLine(info)}</span>
          </>
        )}
      </p>
    </div>
  );
}

export function AboutVersionChip() {
  return <span className="chip" data-testid="about.version">{versionText(shownVersion(useBuildInfo()))}</span>;
}
