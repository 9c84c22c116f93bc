/**
 * The account session: the login token under "hmc.token" and the user under "hmc.user" in the
 * local storage all windows share. Present and non-empty token means signed in. Listeners hear
 * every sign-in, user update and sign-out, also those made by another window.
 */

export const ACCOUNT_TOKEN_KEY = "hmc.token";
export const ACCOUNT_USER_KEY = "hmc.user";

export interface CloudUser {
  id?: number | string;
  nickname?: string;
  phone?: string;
  [field: string]: unknown;
}

export type KeyStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

type EventSource = Pick<Window, "addEventListener" | "removeEventListener">;

function defaultStorage(): KeyStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export class AccountSession {
  private readonly listeners = new Set<() => void>();
  /** The user as last read; undefined until read (or after a change). */
  private cachedUser: CloudUser | null | undefined;

  constructor(
    private readonly storage: () => KeyStorage | null = defaultStorage,
    events: EventSource | undefined = globalThis as unknown as EventSource,
  ) {
    // Another window signed in or out: forget the cached user and tell the listeners.
    events?.addEventListener?.("storage", (e: StorageEvent) => {
      if (e.key === ACCOUNT_TOKEN_KEY || e.key === ACCOUNT_USER_KEY || e.key === null) {
        this.cachedUser = undefined;
        this.notify();
      }
    });
  }

  token(): string {
    try {
      return this.storage()?.getItem(ACCOUNT_TOKEN_KEY) ?? "";
    } catch {
      return "";
    }
  }

  isSignedIn(): boolean {
    return this.token() !== "";
  }

  user(): CloudUser | null {
    if (this.cachedUser !== undefined) return this.cachedUser;
    let user: CloudUser | null = null;
    try {
      const text = this.storage()?.getItem(ACCOUNT_USER_KEY);
      const value: unknown = text ? JSON.parse(text) : null;
      user = value && typeof value === "object" && !Array.isArray(value) ? (value as CloudUser) : null;
    } catch {
      user = null;
    }
    this.cachedUser = user;
    return user;
  }

  signIn(token: string, user: CloudUser | null): void {
    this.write(ACCOUNT_TOKEN_KEY, token);
    this.setUser(user);
  }

  /** Replaces the stored user; the token stays. */
  setUser(user: CloudUser | null): void {
    this.write(ACCOUNT_USER_KEY, JSON.stringify(user ?? {}));
    this.cachedUser = user ?? {};
    this.notify();
  }

  /** Removes token and user; local data stays. */
  signOut(): void {
    try {
      this.storage()?.removeItem(ACCOUNT_TOKEN_KEY);
      this.storage()?.removeItem(ACCOUNT_USER_KEY);
    } catch {
      /* storage unavailable: nothing was stored either */
    }
    this.cachedUser = null;
    this.notify();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private write(key: string, value: string): void {
    try {
      this.storage()?.setItem(key, value);
    } catch {
      /* a full or missing storage: the session lasts only as long as the page */
    }
  }

  private notify(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch {
        /* a failing listener is ignored */
      }
    }
  }
}

let shared: AccountSession | null = null;

/** The page's session. */
export function accountSession(): AccountSession {
  if (!shared) shared = new AccountSession();
  return shared;
}

/** Whether a cloud account is signed in, for the parts of the shell that show it. */
export function isSignedIn(): boolean {
  return accountSession().isSignedIn();
}

export function onAccountChange(listener: () => void): () => void {
  return accountSession().subscribe(listener);
}
