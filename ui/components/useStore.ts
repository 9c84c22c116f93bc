/** React access to a window's state store. */

import { createContext, useContext, useSyncExternalStore } from "react";
import type { AppState } from "../state/document";
import type { Store } from "../state/store";

export const StoreContext = createContext<Store | null>(null);

export function useStore(): Store {
  const store = useContext(StoreContext);
  if (!store) throw new Error("useStore outside a StoreContext");
  return store;
}

/** The current document; the component redraws when the store replaces it. */
export function useAppState(): AppState {
  const store = useStore();
  return useSyncExternalStore(
    (listener) => store.subscribe(listener),
    () => store.state,
  );
}
