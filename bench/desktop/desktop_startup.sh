#!/usr/bin/env bash
# Desktop start-up figures, printed, never judged: the time from process start until the main
# window is mapped (with a page that calls app_ready at once, so the 3.2 s splash floor decides),
# and the memory of the host plus its web processes with the four windows created and main shown
# (sum of RSS and of PSS from /proc/PID/smaps_rollup).
#   bench/desktop/desktop_startup.sh [path/to/hmdesktop] [runs]
set -euo pipefail

binary=$(realpath "${1:-build/hmdesktop}")
runs=${2:-3}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -u 3 number
export DISPLAY=":$number" DBUS_SESSION_BUS_ADDRESS= WAYLAND_DISPLAY= HM_OPEN_WINDOWS=
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.05; done

mkdir -p "$work/pages"
cat >"$work/pages/index.html" <<'PAGE'
<!doctype html><html><head><meta charset="utf-8"><title>bench</title></head><body><script>
const hm = (kind, name) => window.webkit.messageHandlers.hm.postMessage({kind, name, args: {}});
hm("bridge", "window_label").then((r) => { if (r.value === "main") hm("cmd", "app_ready"); });
</script></body></html>
PAGE

descendants() {
  local pid=$1
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do descendants "$child"; done
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

for run in $(seq 1 "$runs"); do
  rm -rf "$work/app" "$work/config"
  mkdir -p "$work/app" "$work/config"
  cp "$binary" "$work/app/hmdesktop"
  start=$(now_ms)
  XDG_CONFIG_HOME="$work/config" HM_ASSET_DIR="$work/pages" "$work/app/hmdesktop" >/dev/null 2>&1 &
  host=$!
  mapped=""
  while [[ -z "$mapped" ]]; do
    for id in $(xdotool search --pid "$host" 2>/dev/null); do
      [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "禾苗桌面助手" ]] || continue
      if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then mapped=$(now_ms); fi
    done
    [[ -n "$mapped" ]] || sleep 0.01
  done
  sleep 3  # let the pet and card open and the web processes settle
  rss=0
  pss=0
  count=0
  for pid in $(descendants "$host"); do
    [[ -r /proc/$pid/smaps_rollup ]] || continue
    r=$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup")
    p=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    rss=$((rss + ${r:-0}))
    pss=$((pss + ${p:-0}))
    count=$((count + 1))
  done
  printf 'run %d: main mapped after %d ms; %d processes, RSS %d MiB, PSS %d MiB\n' \
    "$run" $((mapped - start)) "$count" $((rss / 1024)) $((pss / 1024))
  kill "$host"
  wait "$host" 2>/dev/null || true
done
