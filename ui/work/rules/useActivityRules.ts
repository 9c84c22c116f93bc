/** Hands the user's rules for filing programs to the host at start and whenever they change. */

import { useEffect } from "react";
import type { ActivityRule } from "../../state/document";
import { host } from "../../state/host";
import { rulesArgument, sendRules } from "./activityRules";

export function useActivityRules(rules: readonly ActivityRule[]): void {
  // The text stands for the rules: a new document with the same rules sends nothing.
  const text = rulesArgument(rules).rules;
  useEffect(() => {
    void sendRules(host(), JSON.parse(text) as ActivityRule[]);
  }, [text]);
}
