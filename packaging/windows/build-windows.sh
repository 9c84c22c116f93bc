#!/usr/bin/env bash
# Builds the Windows packages from the cross build (make windows):
#   build-windows.sh BUILD_WIN OUT
# OUT/hmdesktop-VERSION-windows-x64.zip: the portable program, hmdesktop.exe first, with the
# third-party notices and a read-me; OUT/hmdesktop-setup-VERSION.exe: the installer
# (hmdesktop.nsi, Debian's makensis).
set -euo pipefail

build=$(cd "${1:?usage: build-windows.sh BUILD_WIN OUT}" && pwd)
out=${2:?usage: build-windows.sh BUILD_WIN OUT}
mkdir -p "$out"
out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

version=$(head -n 1 "$top/VERSION" | tr -d '[:space:]')
program=$build/hmdesktop.exe
icon=$build/host/shell/windows/hmdesktop.ico
[[ -f "$program" && -f "$icon" ]] || { echo "build-windows: $program is missing (make windows)" >&2; exit 1; }
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/hmdesktop
mkdir -p "$stage"
cp "$program" "$stage/hmdesktop.exe"

# What the program carries of others' code, compiled into hmdesktop.exe.
notice() {
  printf '\r\n==== %s ====\r\n\r\n' "$1"
  sed 's/$/\r/' "$2"
}
{
  printf '%s\r\n' "hmdesktop.exe ${version} contains the following software of others."
  printf '\r\n==== SQLite %s ====\r\n\r\n' "(from its amalgamation)"
  printf '%s\r\n' "The author disclaims copyright to this source code: SQLite is in the public domain."
  notice "libsodium (Ed25519 and SHA-512), $(cat "$build/third_party/libsodium/VERSION")" \
    "$build/third_party/libsodium/LICENSE"
  notice "cpp-httplib" "$build/third_party/cpp-httplib/LICENSE"
  notice "JSON for Modern C++ (nlohmann/json)" /usr/share/doc/nlohmann-json3-dev/copyright
  notice "The mingw-w64 runtime and winpthreads" /usr/share/doc/mingw-w64-common/copyright
} >"$stage/THIRD-PARTY-NOTICES.txt"

# The read-me of the portable program: UTF-8 with a byte order mark and CR LF, as Notepad reads it.
{
  printf '\xEF\xBB\xBF'
  sed 's/$/\r/' <<README
禾苗桌面助手 ${version}（Windows 10 / 11，64 位）

把 hmdesktop.exe 放进一个自己的文件夹里，双击打开。第一次打开时，它在旁边建一个 data 文件夹，
你的计划、日志和设置都在里面；换电脑时把整个文件夹带走就行。那个文件夹不能写时（比如放在
C:\\Program Files 里），数据改放在 %APPDATA%\\cn.hemiao.hmdesktop。

想装进开始菜单、以后在“设置 → 应用”里卸载，用 hmdesktop-setup-${version}.exe 安装。

程序会用系统自带的 Microsoft Edge WebView2 显示界面；没有的话，改用 Edge 的应用窗口。
README
} >"$stage/使用说明.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

zip_file=$out/hmdesktop-${version}-windows-x64.zip
rm -f "$zip_file"
(cd "$stage" && zip -X -q -9 "$zip_file" hmdesktop.exe 使用说明.txt THIRD-PARTY-NOTICES.txt)

setup=$out/hmdesktop-setup-${version}.exe
version4=$(echo "$version" | sed -E 's/^([0-9]+)\.([0-9]+)\.([0-9]+).*$/\1.\2.\3.0/')
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" -DSOURCE="$stage" \
  -DICON="$icon" -DOUTFILE="$setup" "$here/hmdesktop.nsi"
ls "$zip_file" "$setup"
