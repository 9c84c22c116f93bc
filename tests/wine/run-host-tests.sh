#!/usr/bin/env bash
# Runs the Windows build's host test programs, a serve-mode check of hmdesktop.exe, a check of
# its windows with the stand-in WebView2 runtime and, given the folder `make package` fills, the
# installer's under Wine.
#   run-host-tests.sh BUILD_WIN [PACKAGES]
# One Wine prefix in the build folder (made at its first use, then kept), one wineserver kept
# alive for the whole run (Wine's first start in a prefix is the slow part), and an Xvfb display
# of our own for the window tests; no other display is needed. Works as root. Prints one line
# per program and closes with "N passed, N failed"; exits 77 (a skip) where Wine cannot start.
set -uo pipefail

build=$(cd "${1:?usage: run-host-tests.sh BUILD_WIN [PACKAGES]}" && pwd)
packages=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
list="$build/wine-tests.txt"
if [[ ! -x "$wine" || ! -f "$list" || ! -f "$build/hmdesktop.exe" ]]; then
  echo "run-host-tests: Wine or the Windows build is missing (make windows-tests builds it)" >&2
  exit 1
fi

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made; nothing here needs them. No
# debugger either: a program that crashes ends at once instead of waiting for one.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
export WINEARCH=win64

xvfb_pid=""
cleanup() {
  "$wineserver" -k >/dev/null 2>&1
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# An X display for Wine's window tests, on a display number Xvfb chooses itself.
display_file="$build/wine-display"
: >"$display_file"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  sleep 0.1
done
display_number=$(tr -dc 0-9 <"$display_file")
if [[ -n "$display_number" ]]; then
  export DISPLAY=":$display_number"
else
  echo "run-host-tests: no Xvfb display; the window tests will skip" >&2
  unset DISPLAY
fi

milliseconds() { date +%s%3N; }
seconds_since() { local ms=$(($(milliseconds) - $1)); printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100)); }

started=$(milliseconds)
mkdir -p "$WINEPREFIX"
"$wineserver" -p
# A machine where Wine cannot start (no prefix can be made, no program runs) skips the run: that
# is Wine's fault, not the program's. CTest shows the skip with the reason below.
if ! timeout 300 "$wine" wineboot -u >"$build/wine-boot.log" 2>&1 ||
  ! timeout 60 "$wine" "$(head -n 1 "$list")" --gtest_list_tests >/dev/null 2>&1; then
  echo "run-host-tests: SKIPPED, Wine cannot start here (see $build/wine-boot.log)"
  exit 77
fi
echo "wine prefix ready in $(seconds_since "$started") s"

passed=0
failed=0
# run_one NAME COMMAND…: runs the command with its output in a log of its own, shown on failure.
run_one() {
  local name=$1
  shift
  local log="$build/wine-logs/$name.log"
  mkdir -p "$build/wine-logs"
  local begin result
  begin=$(milliseconds)
  if timeout 300 "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
    result=passed
  else
    failed=$((failed + 1))
    result=FAILED
    cat "$log"
  fi
  printf '%-30s %s in %s s %s\n' "$name" "$result" "$(seconds_since "$begin")" \
    "$(grep -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$log" | head -n 1)"
}

while read -r program; do
  [[ -n "$program" ]] && run_one "$(basename "$program" .exe)" "$wine" "$program" --gtest_brief=1
done <"$list"
run_one serve_smoke node "$here/serve_smoke.mjs" "$wine" "$build/hmdesktop.exe"
if [[ -n "$packages" ]]; then
  version=$(head -n 1 "$here/../../VERSION" | tr -d '[:space:]')
  run_one package_smoke node "$here/package_smoke.mjs" "$wine" \
    "$packages/hmdesktop-setup-$version.exe" "$build/hmdesktop.exe" "$version"
fi
if [[ -n "${DISPLAY:-}" ]]; then
  run_one webview_smoke node "$here/webview_smoke.mjs" "$wine" "$build"
else
  echo "webview_smoke                  skipped: no X display for Wine's windows"
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
