// Helpers for the end-to-end tests of the work views: open a section, find a card, read the
// document the host stored.

import { testNow, until } from "./harness.mjs";

/** The local date of `d` as YYYY-MM-DD; by default the suite's present day. */
export const todayKey = (d = new Date(testNow())) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;

export async function openSection(page, key) {
  await page.getByTestId(`nav.${key}`).click();
  await page.getByTestId(`section.${key}`).waitFor();
}

/** The board card with this title. */
export const card = (page, title) => page.getByTestId("board.card").filter({ has: page.getByTestId("board.card.title").getByText(title, { exact: true }) });

/** Presses one of a card's buttons; they show while the pointer is on the card. */
export async function pressOnCard(page, title, name) {
  const c = card(page, title);
  await c.hover();
  await c.getByRole("button", { name, exact: true }).click();
}

/** The board column of a status ("todo", "doing", "done", "postponed"). */
export const column = (page, status) => page.getByTestId(`board.col.${status}`);

/** Drags a card onto a column, letting go near the column's lower edge (clear of the card itself). */
export async function dragOnto(page, cardLocator, status) {
  const target = column(page, status);
  const box = await target.boundingBox();
  await cardLocator.dragTo(target, { targetPosition: { x: box.width / 2, y: box.height - 12 } });
}

export async function quickAdd(page, title) {
  const input = page.getByTestId("board.quickInput");
  await input.fill(title);
  await input.press("Enter");
  await card(page, title).waitFor();
}

/** The document in the host's database, once `check` holds for it (saves come a second after a change). */
export async function storedWhen(host, check, what) {
  return until(async () => {
    const text = await host.stored();
    const doc = text && JSON.parse(text);
    return doc && check(doc) ? doc : null;
  }, { timeout: 8000, what });
}

export const taskNamed = (doc, title) => doc.tasks.find((t) => t.title === title);
