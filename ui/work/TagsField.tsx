/** The editor's tags: those in the title as chips, the ones used elsewhere to pick, and a line for a new one. */

import { useState } from "react";
import { Icon } from "../components/icons";
import { cleanTag, hasTag, tagsOf, withTag, withoutTag, type TagCount } from "../state/tags";

export const SUGGESTED_TAGS = 8;

export function TagsField({ title, known, onTitle }: { title: string; known: readonly TagCount[]; onTitle: (title: string) => void }) {
  const [text, setText] = useState("");
  const own = tagsOf(title);
  const offered = known.filter((k) => !hasTag(title, k.tag)).slice(0, SUGGESTED_TAGS);
  const typed = cleanTag(text);
  const add = () => {
    if (typed === null) return;
    onTitle(withTag(title, typed));
    setText("");
  };
  return (
    <div className="field" data-testid="editor.tags">
      <span>标签</span>
      <div className="tags-edit">
        {own.map((tag) => (
          <span key={tag} className="tag-chip on">
            #{tag}
            <button type="button" className="tag-remove" aria-label={`去掉 #${tag}`} title={`去掉 #${tag}`} onClick={() => onTitle(withoutTag(title, tag))}>
              <Icon name="x" size={11} strokeWidth={2.2} />
            </button>
          </span>
        ))}
        {offered.map((k) => (
          <button key={k.tag} type="button" className="tag-chip offered" title={`加上 #${k.tag}`} onClick={() => onTitle(withTag(title, k.tag))} data-testid="editor.tags.offered">
            + #{k.tag}
          </button>
        ))}
        <input
          value={text}
          placeholder="+ 新标签，回车"
          aria-label="新标签"
          aria-invalid={text.trim() !== "" && typed === null}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.ctrlKey && !e.metaKey && !e.nativeEvent.isComposing) {
              e.preventDefault();
              add();
            }
          }}
          data-testid="editor.tags.input"
        />
      </div>
      <small className="muted">标签就写在标题里：打「#宣传」这样的词（空格结束）也算</small>
    </div>
  );
}
