/**
 * The cloud seam. The store hands every changed record to the current sync hook; while
 * signed out the hook does nothing. The account code installs a hook that sends them.
 */

import type { RecordType } from "./operations";

export interface SyncHook {
  push(type: RecordType, record: unknown): void;
  remove(type: RecordType, id: string): void;
}

export const signedOutSync: SyncHook = {
  push() {},
  remove() {},
};
