// HM_TEST_NOW, the moment the tests run at: a local date and time such as 2026-12-31T23:55:00.

/** The moment as epoch milliseconds in this process's time zone, or null when `text` is empty. */
export function parseMoment(text) {
  if (!text) return null;
  const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d)(?::(\d\d))?$/.exec(text);
  if (!m) throw new Error(`HM_TEST_NOW=${text}: give a local date and time, e.g. 2026-12-31T23:55:00`);
  const [year, month, day, hour, minute, second] = m.slice(1).map((part) => Number(part ?? 0));
  const moment = new Date(year, month - 1, day, hour, minute, second);
  if (moment.getDate() !== day || moment.getHours() !== hour || moment.getMinutes() !== minute) {
    throw new Error(`HM_TEST_NOW=${text} is no moment of this time zone`);
  }
  return moment.getTime();
}
