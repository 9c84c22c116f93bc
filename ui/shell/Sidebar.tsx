import type { RefObject } from "react";
import { Icon } from "../components/icons";
import { PetFigure } from "../components/PetFigure";
import type { PetColor } from "../state/document";
import { SECTIONS, type SectionKey } from "./sections";

export function Sidebar({ active, onSelect, petColor, signedIn, scrollRef }: {
  active: SectionKey;
  onSelect: (key: SectionKey) => void;
  petColor: PetColor;
  signedIn: boolean;
  scrollRef?: RefObject<HTMLElement | null>;
}) {
  return (
    <nav className="sidebar" aria-label="导航" ref={scrollRef} data-testid="sidebar">
      <div className="logo-row">
        <span className="logo-pet"><PetFigure size={34} mood="happy" color={petColor} /></span>
        <span>
          <div className="logo-name">禾苗助手</div>
          <div className="logo-sub" data-testid="sidebar.mode">桌面工作台 · {signedIn ? "云端" : "本地"}</div>
        </span>
      </div>
      {SECTIONS.map((s) => {
        const on = s.key === active;
        return (
          <button
            key={s.key}
            type="button"
            className={on ? "nav-button active" : "nav-button"}
            aria-current={on ? "page" : undefined}
            onClick={() => onSelect(s.key)}
            data-testid={`nav.${s.key}`}
          >
            <Icon name={s.icon} size={16} strokeWidth={on ? 2.4 : 1.8} />
            {s.label}
          </button>
        );
      })}
      <div className="slow-box">
        <strong><Icon name="leaf" size={14} />今天也要慢慢来</strong>
        把事做完，比做得完美重要。
      </div>
      <div className="sign-line" data-testid="sidebar.account">
        {signedIn ? <><Icon name="cloud" size={14} />已登录 · 三端实时同步</> : <><Icon name="lock" size={14} />未登录 · 数据只在这台电脑</>}
      </div>
    </nav>
  );
}
