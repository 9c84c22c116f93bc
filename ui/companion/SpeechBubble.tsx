import type { CSSProperties } from "react";
import { Icon } from "../components/icons";
import { bubbleButtons, type Bubble } from "./petRules";
import type { Answer } from "./usePetVoice";

export function SpeechBubble({ bubble, onAnswer, className = "", style }: {
  bubble: Bubble;
  onAnswer: (a: Answer) => void;
  className?: string;
  style?: CSSProperties;
}) {
  const b = bubbleButtons(bubble.kind);
  return (
    <div className={`speech-bubble ${className}`} role="status" style={style} data-testid="pet.bubble" data-kind={bubble.kind}>
      <div className="speech-text" data-testid="pet.bubble.text">{bubble.text}</div>
      <div className="speech-buttons">
        <button type="button" className="speech-main" onClick={() => onAnswer("main")}>{b.main}</button>
        {b.snooze && <button type="button" onClick={() => onAnswer("snooze")}>10 分钟后</button>}
        <button type="button" className="speech-mute" title="静音一小时" aria-label="静音一小时" onClick={() => onAnswer("mute")}>
          <Icon name="bell" size={12} />
        </button>
      </div>
    </div>
  );
}
