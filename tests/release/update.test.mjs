// A signed release from a real hmsync to a running program that trusts the key it was signed
// with: the program finds it, downloads, verifies and installs it, and comes back as the new
// version. Before that, what an attacker between the two could do is tried and refused, each
// time with nothing installed: a changed file, a changed manifest, another key, a stripped
// signature and a replayed manifest of an older release.
//
// Between the program and hmsync stands a small proxy that passes everything on unless a test
// tells it to change the manifest or the file, or to ask hmsync for another channel.

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hostBinary, startHost, until } from "../e2e/harness.mjs";
import { startSyncService, syncBinary } from "../e2e/sync-service.mjs";

const MANIFEST_PATH = "/index.php/admin/license.api/ver";
const NEXT = process.env.HM_NEXT_VERSION;
const KEY = process.env.HM_RELEASE_KEY;
const UNSIGNED = "这个更新没有发布者的签名，为了安全不下载也不安装。";
const BAD_SIGNATURE = "这个更新的签名对不上（不是发布者签的，或者内容被改过），为了安全不下载也不安装。";

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");
const hmsync = (...args) => execFileSync(syncBinary(), args, { encoding: "utf8" });

let folder;
let service;
let proxy;
let display;
let host;
let current;

/** A proxy for the service: `mode` says what it changes. */
async function startProxy(target) {
  const seen = [];
  const state = { mode: {} };
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, target);
    seen.push(url.pathname);
    const { channel, manifest, file } = state.mode;
    if (url.pathname === MANIFEST_PATH && channel) url.searchParams.set("channel", channel);
    const answer = await fetch(url, { headers: { "User-Agent": req.headers["user-agent"] ?? "" } });
    let body = Buffer.from(await answer.arrayBuffer());
    if (url.pathname === MANIFEST_PATH && manifest) {
      const reply = JSON.parse(body.toString("utf8"));
      reply.data = manifest(reply.data);
      body = Buffer.from(JSON.stringify(reply));
    } else if (url.pathname.startsWith("/installers/") && file) {
      body = file(body);
    }
    res.writeHead(answer.status, { "Content-Type": answer.headers.get("content-type") ?? "application/octet-stream", "Content-Length": body.length });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    seen,
    set mode(m) {
      state.mode = m;
      seen.length = 0;
    },
    close: () => new Promise((r) => {
      server.closeAllConnections?.();
      server.close(r);
    }),
  };
}

/** An X display of Xvfb's own choosing, for the new program, which comes back as a desktop program. */
async function startXvfb() {
  const proc = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const number = await new Promise((res, rej) => {
    let out = "";
    const timer = setTimeout(() => rej(new Error("Xvfb chose no display within 10 s")), 10_000);
    proc.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) {
        clearTimeout(timer);
        res(out.trim());
      }
    });
  });
  return { display: `:${number}`, stop: () => proc.kill("SIGTERM") };
}

/** The staging folder of a program started with TMPDIR=`temp`, and the installers in it. */
const staged = () => {
  const staging = join(folder, "tmp", `cn.hemiao.hmdesktop-${process.getuid()}`, "hm-update");
  return existsSync(staging) ? readdirSync(staging).filter((f) => f.startsWith("hemiao-")) : [];
};

/** Processes (other than those in `except`) running from `exe`. */
function runningFrom(exe, except = []) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || except.includes(Number(entry))) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === exe) found.push(Number(entry));
    } catch {
      // Gone, or not ours to look at.
    }
  }
  return found;
}

before(async () => {
  hostBinary();
  assert.ok(NEXT && KEY && existsSync(KEY), "HM_NEXT_VERSION and HM_RELEASE_KEY come from CTest (tests/release)");
  folder = mkdtempSync(join(tmpdir(), "hm-release-update-"));
  mkdirSync(join(folder, "tmp"));
  service = await startSyncService();
  current = execFileSync(hostBinary(), ["--version"], { encoding: "utf8" }).split(" ")[1];
  const wrongKey = join(folder, "stranger.key");
  hmsync("keygen", "--out", wrongKey);
  const publish = (channel, version, key) =>
    hmsync("publish", "--store", service.store, "--platform", "linux", "--channel", channel, "--version", version, "--file", process.env.HM_NEXT_BIN, "--signing-key", key);
  // The release, the same signed by another key, and a release of the running version, whose
  // manifest an attacker could have kept to replay it later.
  publish("paid", NEXT, KEY);
  publish("stranger", NEXT, wrongKey);
  publish("old", current, KEY);
  proxy = await startProxy(service.url);
  display = await startXvfb();
  host = await startHost({ dir: folder, env: { HM_SERVICE_BASE: proxy.base, TMPDIR: join(folder, "tmp"), DISPLAY: display.display } });
});

after(async () => {
  const exe = join(folder, "hmdesktop");
  for (const pid of runningFrom(exe)) process.kill(pid, "SIGKILL");
  await host?.stop({ keep: true });
  await proxy?.close();
  await service?.stop();
  display?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** Checks, then asks for the download as the update view does, with the check's values. */
async function tryUpdate(mode) {
  proxy.mode = mode;
  const check = await host.command("update_check", { channel: null });
  assert.equal(check.ok, true, JSON.stringify(check));
  const { url, sha256: digest, version, signature } = check.value;
  const download = await host.command("update_download", { url, sha256: digest, version, signature });
  return { check: check.value, download };
}

const flipFirstByte = (bytes) => {
  const copy = Buffer.from(bytes);
  copy[0] ^= 0xff;
  return copy;
};

test("what an attacker between program and service changes is refused, and nothing is installed", async () => {
  const other = Buffer.from("a program of someone else's");
  const cases = [
    { what: "the file changed on the way", mode: { file: flipFirstByte }, error: /^安装包校验失败（下载损坏或被篡改），请重试。/, downloaded: true },
    { what: "another file with its digest in the manifest", mode: { manifest: (d) => ({ ...d, sha256: sha256(other) }), file: () => other }, error: BAD_SIGNATURE },
    { what: "a higher version in the manifest", mode: { manifest: (d) => ({ ...d, version: "99.0.0" }) }, error: BAD_SIGNATURE },
    { what: "a release signed by another key", mode: { channel: "stranger" }, error: BAD_SIGNATURE },
    { what: "the signature taken out of the manifest", mode: { manifest: ({ signature, ...d }) => d }, error: UNSIGNED },
    { what: "the manifest of an older release replayed", mode: { channel: "old" }, error: `服务器给的版本 ${current} 不比正在用的 ${current} 新，不会装回旧版本。` },
  ];
  for (const c of cases) {
    const { download } = await tryUpdate(c.mode);
    assert.equal(download.ok, false, `${c.what}: ${JSON.stringify(download)}`);
    if (c.error instanceof RegExp) assert.match(download.error, c.error, c.what);
    else assert.equal(download.error, c.error, c.what);
    // Refused before the download, unless only the file could show what was wrong.
    assert.equal(proxy.seen.some((p) => p.startsWith("/installers/")), !!c.downloaded, c.what);
    assert.deepEqual(staged(), [], `${c.what}: nothing is left to install`);
  }
  assert.deepEqual(await host.command("update_current"), { ok: true, value: current });
  assert.ok(readFileSync(join(folder, "hmdesktop")).equals(readFileSync(hostBinary())), "the program is as it was");
});

test("a signed release is found, downloaded, verified and installed, and the program comes back as it", async () => {
  const { check, download } = await tryUpdate({});
  assert.equal(check.has, true);
  assert.equal(check.version, NEXT);
  assert.match(check.signature, /^[0-9a-f]{128}$/);
  assert.equal(download.ok, true, JSON.stringify(download));
  assert.ok(readFileSync(download.value).equals(readFileSync(process.env.HM_NEXT_BIN)));

  const exe = join(folder, "hmdesktop");
  const old = runningFrom(exe);
  assert.equal(old.length, 1, "the old program runs from its place");
  assert.deepEqual(await host.command("update_install", { path: download.value }), { ok: true, value: null });
  const pids = await until(() => {
    const found = runningFrom(exe, old);
    return found.length > 0 && found;
  }, { timeout: 30_000, every: 200, what: "the new program to start from the same place" });
  assert.ok(readFileSync(exe).equals(readFileSync(process.env.HM_NEXT_BIN)), "the new program is in place");
  assert.match(execFileSync(exe, ["--version"], { encoding: "utf8" }), new RegExp(`^hmdesktop ${NEXT.replaceAll(".", "\\.")} \\(`));
  assert.ok(!existsSync(`/proc/${old[0]}`) || !runningFrom(exe).includes(old[0]), "the old program has gone");
  // It stays up: not a start that fails at once.
  await new Promise((r) => setTimeout(r, 1500));
  assert.ok(pids.some((pid) => existsSync(`/proc/${pid}`)), "the new program keeps running");
  await until(() => !existsSync(`${exe}.old`), { timeout: 10_000, what: "the old program's backup to go" });
});
