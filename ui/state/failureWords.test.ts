import { describe, expect, it } from "vitest";
import { failureKind, plainFailure } from "./failureWords";

describe("failures said in Chinese", () => {
  it.each([
    // libcurl's own words, as the relay and the update client hand them on
    ["网络连接失败：Could not resolve host: sync.example.cn", "网络连接失败：找不到服务器，检查一下网络"],
    ["网络连接失败：Failed to connect to 127.0.0.1 port 17863 after 0 ms: Couldn't connect to server", "网络连接失败：服务器没有接通，过会儿再试"],
    ["网络连接失败：Failed to connect to 127.0.0.1 port 9 after 0 ms: Connection refused", "网络连接失败：服务器没有接通，过会儿再试"],
    ["网络连接失败：Failed to connect to a.cn port 443 after 2 ms: Network is unreachable", "网络连接失败：连不上服务器，检查一下网络"],
    ["连不上更新服务器：Operation timed out after 30001 milliseconds with 0 bytes received", "连不上更新服务器：服务器太久没回应，检查一下网络或过会儿再试"],
    ["连不上更新服务器：Failed to connect to a.cn port 443 after 30000 ms: Timeout was reached", "连不上更新服务器：服务器太久没回应，检查一下网络或过会儿再试"],
    ["网络连接失败：SSL certificate problem: unable to get local issuer certificate", "网络连接失败：安全连接没建立起来，检查一下电脑的日期和时间"],
    ["网络连接失败：SSL connect error", "网络连接失败：安全连接没建立起来，检查一下电脑的日期和时间"],
    ["下载中断：Recv failure: Connection reset by peer", "下载中断：连接中途断了，再试一次"],
    ["下载失败：Empty reply from server", "下载失败：连接中途断了，再试一次"],
    ["网络连接失败：URL using bad/illegal format or missing URL", "网络连接失败：服务器地址不对"],
    // HTTP statuses, with the code kept for whoever helps
    ["连不上更新服务器：HTTP 502", "连不上更新服务器：服务器出了问题（错误码 502），过会儿再试"],
    ["下载失败：HTTP 404", "下载失败：服务器上没有要找的东西（错误码 404）"],
    ["下载失败：HTTP 403", "下载失败：服务器不让访问（错误码 403）"],
    ["下载失败：HTTP 429", "下载失败：请求太多了（错误码 429），过会儿再试"],
    ["下载失败：HTTP 400", "下载失败：服务器没接受这次请求（错误码 400）"],
    // WinHTTP's words on an English Windows
    ["网络连接失败：The server name or address could not be resolved", "网络连接失败：找不到服务器，检查一下网络"],
    ["网络连接失败：A connection with the server could not be established", "网络连接失败：服务器没有接通，过会儿再试"],
    ["网络连接失败：The operation timed out", "网络连接失败：服务器太久没回应，检查一下网络或过会儿再试"],
    ["网络连接失败：A security error occurred", "网络连接失败：安全连接没建立起来，检查一下电脑的日期和时间"],
    // the system's words about files and the database
    ["写入失败：No space left on device", "写入失败：磁盘空间不够了"],
    ["安装失败：Permission denied", "安装失败：没有权限写入，文件夹可能是只读的"],
    ["attempt to write a readonly database", "没有权限写入，文件夹可能是只读的"],
    ["database or disk is full", "磁盘空间不够了"],
    ["database is locked", "文件正被别的程序占着，过会儿再试"],
    ["创建导出文件夹失败：No such file or directory", "创建导出文件夹失败：找不到要用的文件或文件夹"],
    ["disk I/O error", "读写磁盘出错了"],
    // a browser's own words when a request never left
    ["Failed to fetch", "连不上服务器，检查一下网络"],
    ["NetworkError when attempting to fetch resource.", "连不上服务器，检查一下网络"],
    // anything else in English still reads in Chinese
    ["下载中断：transfer stopped", "下载中断：出了点意外，没办成"],
    ["Win32 error 12345", "出了点意外，没办成"],
    ["网络连接失败：", "网络连接失败：出了点意外，没办成"],
  ])("%s", (raw, said) => {
    expect(plainFailure(raw)).toBe(said);
    // Said once, it stays as it is.
    expect(plainFailure(said)).toBe(said);
  });

  it.each([
    // ours, or a system's in a Chinese locale: already readable
    "系统拒绝了壁纸设置",
    "网络连接失败：无法解析服务器的名称或地址",
    "安装包校验失败（下载损坏或被篡改），请重试。期望 0123456789ab… 实际 ba9876543210…",
    "服务器返回异常（HTTP 502）",
  ])("keeps a Chinese text as it is: %s", (text) => {
    expect(plainFailure(text)).toBe(text);
  });

  it("names the kind of a bare transport text", () => {
    const kinds: [string, ReturnType<typeof failureKind>][] = [
      ["HTTP 503", "http"],
      ["Could not resolve proxy: p", "resolve"],
      ["Failed to fetch", "offline"],
      ["Network is unreachable", "offline"],
      ["something new", "other"],
    ];
    for (const [text, kind] of kinds) expect(failureKind(text)).toBe(kind);
  });
});
