/** The page's cloud account: the request client over the host relay (or direct), and the session. */

import { hostConfig } from "../state/config";
import { host } from "../state/host";
import { CloudAccount } from "./actions";
import { createRequestClient } from "./client";
import { accountSession } from "./session";

let shared: CloudAccount | null = null;

export function cloudAccount(): CloudAccount {
  if (!shared) {
    const session = accountSession();
    const h = host();
    const request = createRequestClient({
      serviceBase: () => hostConfig().serviceBase,
      token: () => session.token(),
      relay: h.present ? (r) => h.netRequest(r) : null,
    });
    shared = new CloudAccount(request, session);
  }
  return shared;
}
