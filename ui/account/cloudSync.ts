/**
 * The main window's outbox over the page's cloud account. It is the store's sync hook: each
 * changed record, marked in the document, is sent soon after, and kept until the service has it.
 */

import type { Store } from "../state/store";
import type { CloudAccount } from "./actions";
import { cloudAccount } from "./cloudAccount";
import { Outbox } from "./outbox";

const outboxes = new WeakMap<object, Outbox>();

/** The one outbox of a store (the view and the window entry share it). */
export function cloudOutbox(store: Pick<Store, "state" | "ops">, account: CloudAccount = cloudAccount()): Outbox {
  let outbox = outboxes.get(store);
  if (!outbox) {
    outbox = new Outbox({ store, account });
    outboxes.set(store, outbox);
  }
  return outbox;
}
