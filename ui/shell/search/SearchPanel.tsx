/**
 * 搜索: one line that searches tasks, logs, weekly reports, stickies and jotted notes, with the
 * results grouped by kind. The arrow keys move through the results, Enter (or a click) opens
 * one where it lives, Escape closes and gives the focus back to where it was.
 */

import { useDeferredValue, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Icon } from "../../components/icons";
import { useToday } from "../../components/useClock";
import type { AppState } from "../../state/document";
import { loadInitials } from "./pinyin";
import { SHOWN_WHEN_OPENED, flatHits, searchState, searchWarmer, type SearchHit, type SearchKind, type SearchTarget } from "./searchRules";
import type { InitialsOf, Segment } from "./searchText";
import "./search.css";

export interface SearchPanelProps {
  state: Pick<AppState, "tasks" | "logs" | "weeklyLogs" | "stickies" | "notes">;
  onOpen: (target: SearchTarget) => void;
  onClose: () => void;
}

/** How long one slice of reading ahead may hold the page. */
export const WARM_SLICE_MS = 8;

function Marked({ segments }: { segments: Segment[] }) {
  return <>{segments.map((s, i) => (s.hit ? <mark key={i}>{s.text}</mark> : <span key={i}>{s.text}</span>))}</>;
}

export function SearchPanel({ state, onOpen, onClose }: SearchPanelProps) {
  const today = useToday();
  const [text, setText] = useState("");
  // What is searched: the line as typed, except while an input method is still composing.
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const [initials, setInitials] = useState<InitialsOf | null>(null);
  const [opened, setOpened] = useState<Partial<Record<SearchKind, number>>>({});
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const returnTo = useRef<Element | null>(null);
  const listId = useId();
  const deferred = useDeferredValue(query);

  useEffect(() => {
    returnTo.current = document.activeElement;
    input.current?.focus();
    let live = true;
    void loadInitials().then((f) => live && f && setInitials(() => f));
    return () => {
      live = false;
    };
  }, []);

  // The texts are read ahead in small slices while the user starts typing, so no keystroke waits for them.
  useEffect(() => {
    const warmer = searchWarmer(state, initials);
    let timer = 0;
    const slice = () => {
      const until = performance.now() + WARM_SLICE_MS;
      if (!warmer.step(() => performance.now() < until)) timer = window.setTimeout(slice, 0);
    };
    timer = window.setTimeout(slice, 0);
    return () => window.clearTimeout(timer);
  }, [state, initials]);

  const groups = useMemo(() => searchState(state, deferred, { today, initials, limits: opened }), [state, deferred, today, initials, opened]);
  const hits = useMemo(() => flatHits(groups), [groups]);
  const current = Math.min(active, Math.max(0, hits.length - 1));

  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: "nearest" });
  }, [current, groups]);

  const close = () => {
    const back = returnTo.current;
    onClose();
    if (back instanceof HTMLElement && back.isConnected) back.focus();
  };
  const take = (value: string) => {
    setQuery(value);
    setActive(0);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.nativeEvent.isComposing) return;
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      close();
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (hits.length) setActive((current + (e.key === "ArrowDown" ? 1 : hits.length - 1)) % hits.length);
    } else if (e.key === "Enter") {
      e.preventDefault();
      const hit = hits[current];
      if (hit) onOpen(hit.target);
    }
  };

  let index = 0;
  const optionId = (i: number) => `${listId}-${i}`;
  const row = (hit: SearchHit) => {
    const i = index++;
    return (
      <div
        key={i}
        id={optionId(i)}
        role="option"
        aria-selected={i === current}
        className={i === current ? "search-hit active" : "search-hit"}
        onMouseMove={() => i !== current && setActive(i)}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => onOpen(hit.target)}
        data-testid="search.hit"
        data-kind={hit.target.kind}
      >
        <div className="search-hit-line">
          <span className="search-hit-title"><Marked segments={hit.title} /></span>
          {hit.meta && <span className="search-hit-meta">{hit.meta}</span>}
        </div>
        {hit.detail && <div className="search-hit-detail"><Marked segments={hit.detail} /></div>}
      </div>
    );
  };

  const blank = deferred.trim() === "";
  return (
    <div className="search-backdrop" onMouseDown={(e) => e.target === e.currentTarget && close()} data-testid="search.backdrop">
      <div className="search card" role="dialog" aria-modal="true" aria-label="搜索" data-testid="search">
        <div className="search-line">
          <Icon name="search" size={18} />
          <input
            ref={input}
            value={text}
            role="combobox"
            aria-expanded={hits.length > 0}
            aria-controls={listId}
            aria-activedescendant={hits.length ? optionId(current) : undefined}
            aria-autocomplete="list"
            placeholder="搜任务、子步骤、日志、周报、便利签、随手记"
            onChange={(e) => {
              setText(e.target.value);
              if (!(e.nativeEvent as InputEvent).isComposing) take(e.target.value);
            }}
            onCompositionEnd={(e) => take(e.currentTarget.value)}
            onKeyDown={onKeyDown}
            data-testid="search.input"
          />
          <span className="kbd">Esc</span>
        </div>
        <div ref={list} id={listId} className="search-results" role="listbox" aria-label="搜索结果" data-testid="search.results" data-query={deferred}>
          {blank && <div className="search-empty">输入关键词，任务、子步骤、日志、周报、便利签和随手记一起找；拼音首字母也行，比如 zb 找「周报」</div>}
          {!blank && groups.length === 0 && <div className="search-empty" data-testid="search.none">没找到「{deferred.trim()}」，换个词试试</div>}
          {groups.map((g) => (
            <div key={g.kind} className="search-group" role="group" aria-label={g.label} data-testid={`search.group.${g.kind}`}>
              <div className="search-group-head">
                <strong>{g.label}</strong>
                <span className="muted">{g.total} 条</span>
              </div>
              {g.hits.map(row)}
              {g.total > g.hits.length && (
                <button
                  type="button"
                  className="search-more"
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => setOpened((o) => ({ ...o, [g.kind]: SHOWN_WHEN_OPENED }))}
                  disabled={g.hits.length >= SHOWN_WHEN_OPENED}
                >
                  {g.hits.length >= SHOWN_WHEN_OPENED ? `还有 ${g.total - g.hits.length} 条，换个更具体的词试试` : `再看 ${Math.min(g.total, SHOWN_WHEN_OPENED) - g.hits.length} 条`}
                </button>
              )}
            </div>
          ))}
        </div>
        <div className="search-foot muted">↑↓ 选择 · 回车打开 · Esc 关闭</div>
      </div>
    </div>
  );
}
