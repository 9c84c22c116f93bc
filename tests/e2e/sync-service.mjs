// The sync service for the end-to-end tests: the built hmsync on a free loopback port with a
// fresh SQLite store, and a plain client of its protocol.

import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function syncBinary() {
  const bin = process.env.HMSYNC_BIN;
  if (!bin) throw new Error("HMSYNC_BIN is not set: point it at the built hmsync (e.g. HMSYNC_BIN=$PWD/build/hmsync)");
  if (!existsSync(bin)) throw new Error(`HMSYNC_BIN=${bin} does not exist: build it first (make build)`);
  return bin;
}

/** hmsync on `port` (0: any free one) with the store in `folder`; its process and address. */
async function spawnService(folder, port) {
  const proc = spawn(syncBinary(), ["serve", "--port", String(port), "--store", `sqlite:${join(folder, "sync.db")}`], {
    cwd: folder,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  proc.stderr.on("data", (d) => (stderr += d));
  const url = await new Promise((res, rej) => {
    let out = "";
    const timer = setTimeout(() => rej(new Error(`hmsync printed no HMSYNC_URL within 10 s; stderr: ${stderr}`)), 10_000);
    proc.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/^HMSYNC_URL=(\S+)$/m);
      if (m) {
        clearTimeout(timer);
        res(m[1]);
      }
    });
    proc.once("exit", (code) => {
      clearTimeout(timer);
      rej(new Error(`hmsync exited with ${code}; stderr: ${stderr}`));
    });
  });
  return { proc, url };
}

async function stopProcess(proc) {
  if (proc.exitCode !== null || proc.signalCode !== null) return;
  const exited = new Promise((r) => proc.once("exit", r));
  proc.kill("SIGTERM");
  await Promise.race([exited, new Promise((r) => setTimeout(r, 3000))]);
  if (proc.exitCode === null && proc.signalCode === null) proc.kill("SIGKILL");
  await exited;
}

export async function startSyncService() {
  const folder = mkdtempSync(join(tmpdir(), "hm-sync-"));
  const store = `sqlite:${join(folder, "sync.db")}`;
  let { proc, url } = await spawnService(folder, 0);
  const port = Number(new URL(url).port);
  return {
    url,
    /** The store, for `hmsync publish`. */
    store,
    /** One action as the program sends it. */
    async call(action, payload = {}, token = "") {
      const res = await fetch(`${url}/index.php/api/hm/${action}`, {
        method: "POST",
        headers: { "Content-Type": "application/json; charset=utf-8", "X-Token": token },
        body: JSON.stringify(payload),
      });
      return res.json();
    },
    /** The service goes away (as when the network is down); its store stays. */
    async pause() {
      await stopProcess(proc);
    },
    /** The service is back on the same address with the same store. */
    async resume() {
      ({ proc } = await spawnService(folder, port));
    },
    async stop() {
      await stopProcess(proc);
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
