// The Windows installer under Wine, as a user and as the self-update run it:
//   node package_smoke.mjs WINE SETUP_EXE HMDESKTOP_EXE VERSION
// A silent install into %LOCALAPPDATA%\Programs\hmdesktop with its Start-menu entry and its
// uninstall entry; the installed program started in serve mode; the self-update's steps
// (apply-update.ps1: the program quits, the installer takes its place and is started with the
// program's arguments), after which the new program answers again from the same place; a silent
// uninstall that keeps the data folder; and one asked to remove the data too.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, existsSync, readFileSync, renameSync } from "node:fs";
import { join } from "node:path";
import assert from "node:assert/strict";

const [wine, setup, program, version] = process.argv.slice(2);
const prefix = process.env.WINEPREFIX;
assert.ok(prefix && existsSync(setup), `WINEPREFIX and ${setup} (make package) are needed`);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(check, what, timeout = 60000) {
  const end = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}
const windowsVariable = (name) => execFileSync(wine, ["cmd", "/c", "echo", `%${name}%`], { encoding: "utf8" }).trim();
// C:\users\… as the Linux path inside the prefix.
const linuxPath = (path) => join(prefix, "drive_c", ...path.replace(/^C:\\/i, "").split("\\"));

const installDir = join(linuxPath(windowsVariable("LOCALAPPDATA")), "Programs", "hmdesktop");
const startMenuEntry = join(linuxPath(windowsVariable("APPDATA")), "Microsoft", "Windows", "Start Menu", "Programs", "禾苗桌面助手.lnk");
const uninstallKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\cn.hemiao.hmdesktop";
const exe = join(installDir, "hmdesktop.exe");
const hasUninstallEntry = () => {
  try {
    return execFileSync(wine, ["reg", "query", uninstallKey], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).includes("InstallLocation");
  } catch {
    return false;
  }
};

/** Starts `argv` under Wine and waits for the HM_URL line (also from a program it starts). */
async function serve(argv) {
  const child = spawn(wine, argv, { stdio: ["ignore", "pipe", "inherit"] });
  const address = await new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error("no HM_URL within 60 s: " + text)), 60000);
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const line = /HM_URL=(\S+)/.exec(text);
      if (line) {
        clearTimeout(timer);
        resolve(line[1]);
      }
    });
  });
  const url = new URL(address);
  const command = async (name, args = {}) => {
    const reply = await fetch(`${url.origin}/api/cmd/${name}`, {
      method: "POST",
      headers: { "X-HM-Token": url.hash.replace("#hmt=", ""), "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
    return reply.json();
  };
  return { command, child };
}

const runSilently = (argv) => execFileSync(wine, argv, { stdio: "inherit", timeout: 120000 });

try {
  runSilently([setup, "/S"]);
  for (const file of ["hmdesktop.exe", "uninstall.exe", "THIRD-PARTY-NOTICES.txt"]) {
    assert.ok(existsSync(join(installDir, file)), `${file} installed`);
  }
  assert.ok(readFileSync(exe).equals(readFileSync(program)), "the program as built");
  assert.ok(existsSync(startMenuEntry), "the Start-menu entry");
  assert.ok(hasUninstallEntry(), "the uninstall entry under the user's programs");

  const first = await serve([exe, "--serve", "--port", "0"]);
  assert.equal((await first.command("build_info")).value.version, version);
  const state = JSON.stringify({ tasks: [{ title: "升级以后还在" }] });
  assert.deepEqual(await first.command("state_save", { key: "app_state", value: state }), { ok: true, value: null });
  assert.ok(existsSync(join(installDir, "data", "hemiao.db")), "the data folder beside the program");

  // What apply-update.ps1 does once the program has quit: the old program kept as the backup,
  // the installer copied into its place and started there with the program's arguments.
  const quit = new Promise((r) => (first.child.exitCode !== null ? r() : first.child.once("exit", r)));
  assert.deepEqual(await first.command("quit_app"), { ok: true, value: null });
  await quit;
  renameSync(exe, `${exe}.old`);
  copyFileSync(setup, exe);
  const updated = await serve([exe, "--serve", "--port", "0"]);
  assert.ok(readFileSync(exe).equals(readFileSync(program)), "the installer put the program in its place");
  assert.equal((await updated.command("build_info")).value.version, version);
  assert.deepEqual(await updated.command("state_load", { key: "app_state" }), { ok: true, value: state }, "the data stayed");
  assert.deepEqual(await updated.command("quit_app"), { ok: true, value: null });
  await sleep(1000);

  // Uninstalled, the data stays unless asked.
  runSilently([join(installDir, "uninstall.exe"), "/S"]);
  await until(() => !existsSync(exe) && !existsSync(join(installDir, "uninstall.exe")), "the uninstaller to finish");
  assert.ok(existsSync(join(installDir, "data", "hemiao.db")), "the data folder is still there");
  assert.ok(!existsSync(startMenuEntry), "the Start-menu entry is gone");
  assert.ok(!hasUninstallEntry(), "the uninstall entry is gone");

  runSilently([setup, "/S"]);
  runSilently([join(installDir, "uninstall.exe"), "/S", "/REMOVEDATA"]);
  await until(() => !existsSync(installDir), "the uninstaller to remove the data too");
  console.log("package smoke passed");
} finally {
  // Whatever failed, the next run starts from a prefix without the program.
  if (existsSync(join(installDir, "uninstall.exe"))) {
    try {
      runSilently([join(installDir, "uninstall.exe"), "/S", "/REMOVEDATA"]);
    } catch {
      // The assertion above says what went wrong.
    }
  }
}
