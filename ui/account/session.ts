/**
 * Whether a cloud account is signed in, for the parts of the shell that show it. The
 * session itself (token and user under "hmc.token" / "hmc.user") belongs to the account code.
 */

export const ACCOUNT_TOKEN_KEY = "hmc.token";

export function isSignedIn(storage: Pick<Storage, "getItem"> | undefined = globalThis.localStorage): boolean {
  try {
    return !!storage?.getItem(ACCOUNT_TOKEN_KEY);
  } catch {
    return false;
  }
}

const listeners = new Set<() => void>();

/** Tells the listeners that the account changed (sign-in, sign-out). */
export function accountChanged(): void {
  for (const l of [...listeners]) l();
}

export function onAccountChange(listener: () => void): () => void {
  listeners.add(listener);
  const onStorage = (e: StorageEvent) => {
    if (e.key === ACCOUNT_TOKEN_KEY || e.key === null) listener();
  };
  globalThis.addEventListener?.("storage", onStorage);
  return () => {
    listeners.delete(listener);
    globalThis.removeEventListener?.("storage", onStorage);
  };
}
