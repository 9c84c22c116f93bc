/** The tag filter (按标签看) of the plan and projects views. */

import type { Task } from "../state/document";
import { hasTag, tagCounts, tagKey, type TagCount } from "../state/tags";

/** The tags the filter offers for these tasks, the most used first. */
export function tagChoices(tasks: readonly Task[]): TagCount[] {
  return tagCounts(tasks.map((t) => t.title));
}

/** A chosen tag that none of the offered ones is any more falls back to none. */
export function liveTag(chosen: string | null, choices: readonly TagCount[]): string | null {
  if (chosen === null) return null;
  const key = tagKey(chosen);
  return choices.find((c) => tagKey(c.tag) === key)?.tag ?? null;
}

/** The tasks that carry the tag; all of them without one. */
export function withTagFilter<T extends Pick<Task, "title">>(tasks: T[], tag: string | null): T[] {
  return tag === null ? tasks : tasks.filter((t) => hasTag(t.title, tag));
}
