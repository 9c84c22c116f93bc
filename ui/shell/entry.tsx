/** The window entry: every window loads this page and picks its view here. */

import type { ComponentType } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { cloudOutbox } from "../account/cloudSync";
import { installMotion } from "../components/motion";
import { StoreContext } from "../components/useStore";
import { host } from "../state/host";
import { afterPaintWhenIdle } from "../state/afterPaint";
import { Persistence } from "../state/persistence";
import { Store } from "../state/store";
import { followMirror, pollDatabase, windowKind, windowTitle, type WindowKind } from "../state/windowSync";
import { installLinkTakeover } from "./links";
import { flushWhenHidden, SaveFlushContext } from "./saveFlush";
import { SaveWatchContext, type SaveWatch } from "./saveProblem";

export const APP_READY_DELAY_MS = 120;

function localStorageOf(win: Window): Storage | null {
  try {
    return win.localStorage;
  } catch {
    return null;
  }
}

/** The view of the card or the main window; a module is loaded once, however often asked. */
async function documentView(kind: "card" | "main"): Promise<ComponentType> {
  if (kind === "card") return (await import("../companion/CardView")).CardView;
  return (await import("./MainShell")).MainShell;
}

export async function startWindow(win: Window = window): Promise<WindowKind> {
  installMotion(win);
  const h = host();
  if (h.present) installLinkTakeover(win, (target) => h.openDefault(target));

  let label = "";
  try {
    label = await h.windowLabel(win.location.search);
  } catch {
    label = "";
  }
  const kind = windowKind(label, win.location.search);
  win.document.title = windowTitle(kind);
  // Each window loads the code of its own view only: the pet and the card, which share the
  // main window's process, do not parse and hold the main window's sections. The loading starts
  // here, beside the database's.
  if (kind !== "pet") void documentView(kind);

  // The main window writes the mirror once the frame that shows a change is painted, so a large
  // document's write does not hold that frame back; hiding or leaving the page writes a waiting
  // text at once and sends the pending save (flushWhenHidden below).
  const persistence = new Persistence({
    host: h,
    storage: localStorageOf(win),
    deferMirror: kind === "main" ? (write) => afterPaintWhenIdle(write, win) : undefined,
  });
  try {
    await persistence.initDb();
  } catch (e) {
    console.warn("[db] init failed", e);
  }

  const root = createRoot(win.document.getElementById("root")!);
  if (kind === "pet") {
    const { PetView } = await import("../companion/PetView");
    // The pet window itself is transparent; only the figure should show on the desktop.
    win.document.body.classList.add("transparent");
    // One read of the document serves the settings and the tasks (their due times) of a check.
    let read = persistence.loadState();
    const readSettings = () => (read = persistence.loadState()).settings;
    flushSync(() =>
      root.render(<PetView readSettings={readSettings} readTasks={() => read.tasks} refreshSettings={() => persistence.refreshDb()} />),
    );
    return kind;
  }

  const store = new Store({
    initial: persistence.loadState(),
    readOnly: kind === "card",
    write: (state) => persistence.writeState(state),
  });
  store.persist();
  // The first text goes to the mirror before the first frame, as a window's start always did.
  persistence.flushMirror();
  // Changes made in the main window go to the cloud account while one is signed in, and wait in
  // the outbox while the service cannot be reached.
  if (kind === "main") {
    const outbox = cloudOutbox(store);
    store.setSyncHook(outbox);
    outbox.start(win);
  }
  followMirror(win, persistence, (state) => store.follow(state));
  if (kind === "card") pollDatabase(persistence, (state) => store.follow(state));
  // A handle for diagnostics from the developer console and for the end-to-end tests.
  (win as Window & { __HM_STORE__?: Store }).__HM_STORE__ = store;

  const flush = () => persistence.flush();
  if (kind === "main") flushWhenHidden(win, flush);
  // A failed save is shown and retried; a new way to the host (a pasted address) retries at once.
  const saveWatch: SaveWatch = {
    problem: () => persistence.saveProblem,
    onProblem: (listener) => persistence.onSaveProblem(listener),
    retry: () => persistence.retrySave(),
  };
  if (kind === "main") h.onReconnect(() => void persistence.retrySave());

  const View = await documentView(kind);
  flushSync(() =>
    root.render(
      <StoreContext.Provider value={store}>
        <SaveFlushContext.Provider value={flush}>
          <SaveWatchContext.Provider value={saveWatch}>
            <View />
          </SaveWatchContext.Provider>
        </SaveFlushContext.Provider>
      </StoreContext.Provider>,
    ),
  );
  if (kind === "main") {
    // The window starts hidden behind the splash, and a hidden web view draws no frames, so
    // requestAnimationFrame would wait for the fail-safe. The first frame was rendered above.
    const ready = () => win.setTimeout(() => void h.command("app_ready"), APP_READY_DELAY_MS);
    if (win.document.visibilityState === "hidden") ready();
    else win.requestAnimationFrame(ready);
  }
  return kind;
}
