// What `make package` builds, as a user gets it: the Debian packages unpacked into a root of
// their own (other developers share this machine: nothing is installed into it) with their
// dependencies checked against this machine, their programs started from there; and the
// Windows zip's order. The installer is run under Wine by tests/wine (package_smoke.mjs).

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

const PACKAGES = process.env.HM_PACKAGES;
const VERSION = process.env.HM_VERSION;
const ARCH = execFileSync("dpkg", ["--print-architecture"], { encoding: "utf8" }).trim();
const folders = [];

after(() => {
  for (const f of folders) rmSync(f, { recursive: true, force: true });
});

function packageFile(name) {
  const file = join(PACKAGES ?? "", name);
  assert.ok(existsSync(file), `${file} is missing: build the packages first (make package)`);
  return file;
}

function unpack(deb) {
  const root = mkdtempSync(join(tmpdir(), "hm-deb-root-"));
  folders.push(root);
  execFileSync("dpkg-deb", ["-x", deb, root]);
  return root;
}

const field = (deb, name) => execFileSync("dpkg-deb", ["-f", deb, name], { encoding: "utf8" }).trim();

/** The installed version of a package on this machine, or null. */
function installedVersion(name) {
  try {
    const [status, version] = execFileSync("dpkg-query", ["-W", "-f=${db:Status-Status}\t${Version}", name], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).split("\t");
    return status === "installed" ? version : null;
  } catch {
    return null;
  }
}

const RELATIONS = { ">=": "ge", "<=": "le", ">>": "gt", "<<": "lt", "=": "eq" };

/** The alternatives of a Depends line that this machine lacks (each "a | b" needs one). */
function unmet(depends) {
  return depends.split(",").map((s) => s.trim()).filter((group) => !group.split("|").some((alternative) => {
    const m = alternative.trim().match(/^([a-z0-9][a-z0-9+.-]*)(?::\S+)?(?:\s*\((>=|<=|>>|<<|=)\s*([^)]+)\))?$/);
    assert.ok(m, `a dependency as dpkg writes it: ${alternative}`);
    const version = installedVersion(m[1]);
    if (version === null) return false;
    if (!m[2]) return true;
    try {
      execFileSync("dpkg", ["--compare-versions", version, RELATIONS[m[2]], m[3].trim()]);
      return true;
    } catch {
      return false;
    }
  }));
}

/** Starts `argv` and waits for its line starting with `prefix`; answers the line and the process. */
async function startUntilLine(argv, prefix, options) {
  const proc = spawn(argv[0], argv.slice(1), { ...options, stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  proc.stderr.on("data", (d) => (stderr += d));
  const line = await new Promise((res, rej) => {
    let out = "";
    const timer = setTimeout(() => rej(new Error(`no ${prefix} line within 15 s; stderr: ${stderr}`)), 15_000);
    proc.stdout.on("data", (d) => {
      out += d;
      const m = out.match(new RegExp(`^${prefix}(\\S+)$`, "m"));
      if (m) {
        clearTimeout(timer);
        res(m[1]);
      }
    });
    proc.once("exit", (code) => {
      clearTimeout(timer);
      rej(new Error(`exited with ${code} first; stderr: ${stderr}`));
    });
  });
  return { line, stop: () => proc.exitCode === null && proc.kill("SIGKILL") };
}

test("the program's package unpacks into a root of its own, its dependencies are here, and it serves", async () => {
  const deb = packageFile(`hmdesktop_${VERSION}_${ARCH}.deb`);
  assert.equal(field(deb, "Package"), "hmdesktop");
  assert.equal(field(deb, "Version"), VERSION);
  const depends = field(deb, "Depends");
  for (const library of ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libsqlite3-0", "libcurl4", "libssl3"]) {
    assert.match(depends, new RegExp(`(^|, )${library.replaceAll(".", "\\.")}( |,|$)`), `dpkg-shlibdeps found ${library}`);
  }
  assert.deepEqual(unmet(depends), [], "every dependency is installed here");

  const root = unpack(deb);
  const share = join(root, "usr/share");
  const desktopEntry = join(share, "applications/cn.hemiao.hmdesktop.desktop");
  execFileSync("desktop-file-validate", [desktopEntry]);
  assert.match(readFileSync(desktopEntry, "utf8"), /^Exec=hmdesktop$/m);
  for (const size of [16, 22, 24, 32, 48, 64, 128, 256]) {
    const icon = join(share, `icons/hicolor/${size}x${size}/apps/cn.hemiao.hmdesktop.png`);
    const png = readFileSync(icon);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `the ${size} px icon is ${size} px`);
  }
  assert.ok(existsSync(join(share, "icons/hicolor/scalable/apps/cn.hemiao.hmdesktop.svg")));
  const metainfo = join(share, "metainfo/cn.hemiao.hmdesktop.metainfo.xml");
  execFileSync("appstreamcli", ["validate", "--no-net", metainfo], { stdio: "ignore" });
  assert.match(readFileSync(metainfo, "utf8"), new RegExp(`<release version="${VERSION.replaceAll(".", "\\.")}" date="\\d{4}-\\d{2}-\\d{2}"/>`));
  assert.match(execFileSync("zcat", [join(share, "man/man1/hmdesktop.1.gz")], { encoding: "utf8" }), /^\.TH HMDESKTOP 1/m);
  assert.ok(existsSync(join(share, "doc/hmdesktop/copyright")));

  const program = join(root, "usr/bin/hmdesktop");
  assert.equal(statSync(program).mode & 0o777, 0o755);
  assert.match(execFileSync(program, ["--version"], { encoding: "utf8" }), new RegExp(`^hmdesktop ${VERSION.replaceAll(".", "\\.")} \\(\\d{4}-\\d{2}-\\d{2}, [0-9a-f]{12}(-dirty)?\\)\\n$`));
  assert.match(execFileSync(program, ["--help"], { encoding: "utf8" }), /^用法：hmdesktop /);

  const home = mkdtempSync(join(tmpdir(), "hm-deb-home-"));
  folders.push(home);
  const served = await startUntilLine([program, "--serve", "--port", "0"], "HM_URL=", {
    cwd: home,
    env: { PATH: process.env.PATH, HOME: home, XDG_CONFIG_HOME: join(home, "config"), HM_SERVICE_BASE: "http://127.0.0.1:9" },
  });
  try {
    const url = new URL(served.line);
    const page = await fetch(url.origin + "/");
    assert.equal(page.status, 200);
    assert.match(await page.text(), /<html/i);
    const answer = await fetch(`${url.origin}/api/cmd/build_info`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-HM-Token": url.hash.replace("#hmt=", "") },
      body: "{}",
    });
    const info = await answer.json();
    assert.equal(info.ok, true);
    assert.equal(info.value.version, VERSION);
  } finally {
    served.stop();
  }
});

test("the service's package carries a hardened unit for its own user, and its program serves", async () => {
  const deb = packageFile(`hmsync_${VERSION}_${ARCH}.deb`);
  const depends = field(deb, "Depends");
  assert.match(depends, /(^|, )adduser($|,)/);
  assert.match(depends, /(^|, )libpq5/);
  assert.deepEqual(unmet(depends), [], "every dependency is installed here");
  const root = unpack(deb);
  const control = mkdtempSync(join(tmpdir(), "hm-deb-control-"));
  folders.push(control);
  execFileSync("dpkg-deb", ["-e", deb, control]);
  assert.equal(readFileSync(join(control, "conffiles"), "utf8"), "/etc/default/hmsync\n");
  const postinst = readFileSync(join(control, "postinst"), "utf8");
  assert.match(postinst, /adduser --system --group --home \/var\/lib\/hmsync/);
  assert.match(postinst, /install -d -m 0700 -o hmsync -g hmsync \/var\/lib\/hmsync/);

  const unit = readFileSync(join(root, "lib/systemd/system/hmsync.service"), "utf8");
  for (const line of ["User=hmsync", "StateDirectory=hmsync", "StateDirectoryMode=0700", "ProtectSystem=strict", "NoNewPrivileges=yes", "ProtectHome=yes", "PrivateTmp=yes", "CapabilityBoundingSet=", "SystemCallFilter=@system-service"]) {
    assert.match(unit, new RegExp(`^${line}$`, "m"), line);
  }
  // systemd's own judgement of the unit: an exposure of 2.0 at most ("OK"), and every key known.
  const security = execFileSync("systemd-analyze", ["security", "--offline=yes", `--root=${root}`, "--threshold=20", "hmsync.service"], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  assert.match(security, /Overall exposure level for hmsync\.service: [01]\.\d OK/);

  const store = mkdtempSync(join(tmpdir(), "hm-deb-store-"));
  folders.push(store);
  const served = await startUntilLine([join(root, "usr/bin/hmsync"), "serve", "--port", "0", "--store", `sqlite:${join(store, "hmsync.db")}`], "HMSYNC_URL=", { cwd: store });
  try {
    const manifest = await fetch(`${served.line}/index.php/admin/license.api/ver?platform=windows&channel=paid`);
    assert.deepEqual(await manifest.json(), { code: 1, msg: "ok", data: { channel: "paid" } });
  } finally {
    served.stop();
  }
});

test("the portable zip has hmdesktop.exe first, and the installer is built", () => {
  const zip = packageFile(`hmdesktop-${VERSION}-windows-x64.zip`);
  const names = execFileSync("unzip", ["-Z1", zip], { encoding: "utf8" }).trim().split("\n");
  assert.equal(names[0], "hmdesktop.exe");
  assert.ok(names.includes("THIRD-PARTY-NOTICES.txt"));
  const setup = readFileSync(packageFile(`hmdesktop-setup-${VERSION}.exe`));
  assert.equal(setup.subarray(0, 2).toString("latin1"), "MZ");
});
