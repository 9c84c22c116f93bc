/** 按标签看: "全部" and a chip per tag of the listed tasks, with how many carry it. */

import type { TagCount } from "../state/tags";
import { FilterChip } from "./FilterChip";

export function TagFilterRow({ tags, chosen, onChoose, testId }: { tags: readonly TagCount[]; chosen: string | null; onChoose: (tag: string | null) => void; testId: string }) {
  if (tags.length === 0) return null;
  return (
    <div className="plan-filter" role="group" aria-label="按标签看" data-testid={testId}>
      <span className="muted">按标签看</span>
      <FilterChip on={chosen === null} onClick={() => onChoose(null)}>全部</FilterChip>
      {tags.map((c) => (
        <FilterChip key={c.tag} on={chosen === c.tag} onClick={() => onChoose(c.tag)}>#{c.tag}<span className="chip-count">{c.count}</span></FilterChip>
      ))}
    </div>
  );
}
