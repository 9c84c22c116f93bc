// A loopback stand-in for the update service: it answers the manifest request the way the
// service does and serves the package slowly, in steps, holding its last bytes back until the
// test releases them, so a test can look at the progress bar in the middle of a download.

import { createHash } from "node:crypto";
import { createServer } from "node:http";

export const MANIFEST_PATH = "/index.php/admin/license.api/ver";
export const PACKAGE_PATH = "/files/hemiao-setup.exe";

export const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * `pkg`: the package's bytes. The body goes out up to each cut (cumulative byte counts) with a
 * pause before the next, then waits for `release()` before the rest.
 */
export async function startUpdateServer({ pkg, cuts = [], pauseMs = 300 }) {
  const requests = [];
  let manifest = { version: "", notes: "" };
  let release = () => {};
  let held = Promise.resolve();
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    requests.push({ path: url.pathname, query: Object.fromEntries(url.searchParams), agent: req.headers["user-agent"] });
    if (url.pathname === MANIFEST_PATH) {
      res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify({ code: 1, msg: "ok", data: manifest }));
      return;
    }
    if (url.pathname !== PACKAGE_PATH) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": String(pkg.length) });
    let sent = 0;
    for (const cut of cuts) {
      res.write(pkg.subarray(sent, cut));
      sent = cut;
      await pause(pauseMs);
    }
    await held;
    res.end(pkg.subarray(sent));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    requests,
    /** What the next manifest request answers as `data`. */
    offer(data) {
      manifest = data;
    },
    /** Holds the package's last bytes until `release()` is called. */
    hold() {
      held = new Promise((r) => (release = r));
    },
    release: () => release(),
    stop: () => new Promise((r) => {
      release();
      server.closeAllConnections?.();
      server.close(r);
    }),
  };
}
