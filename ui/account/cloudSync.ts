/**
 * The store's sync hook while the account code is present: each changed record goes to the
 * service at once, without waiting for the answer (no retry, no queue). Nothing is sent while
 * signed out.
 */

import type { SyncHook } from "../state/sync";
import type { CloudAccount } from "./actions";
import { toCloud } from "./mapping";

export function cloudSyncHook(account: CloudAccount): SyncHook {
  return {
    push(type, record) {
      if (account.signedIn) void account.save(type, toCloud(type, record));
    },
    remove(type, id) {
      if (account.signedIn) void account.del(type, id);
    },
  };
}
