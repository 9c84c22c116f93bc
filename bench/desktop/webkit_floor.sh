#!/usr/bin/env bash
# The floor under the desktop figures, printed, never judged: WebKitGTK alone in the program's
# window shape (hm_webkit_floor: three related views, one line of text each, the small
# transparent one composited), under the same Xvfb + openbox. Prints its memory after settling,
# its idle CPU, and the CPU with one window's page moving a dot each STEP_MS (default 125 ms, the
# desk scene's step), for each window in turn, from which the cost of one small repaint follows.
#   bench/desktop/webkit_floor.sh [path/to/build] [STEP_MS]
set -euo pipefail

build=$(realpath "${1:-build}")
step=${2:-125}
settle=${HM_BENCH_SETTLE_S:-15}
window=${HM_BENCH_WINDOW_S:-45}
floor="$build/bench/desktop/hm_webkit_floor"
source "$(dirname "$0")/lib.sh"
hz=$(getconf CLK_TCK)

floor_shown() { xdotool search --name '^floor-main$' >/dev/null 2>&1; }

cpu_seconds() {
  local before after
  before=$(bench_cpu_ticks | awk '{t += $3} END {print t + 0}')
  sleep "$window"
  after=$(bench_cpu_ticks | awk '{t += $3} END {print t + 0}')
  awk -v a="$after" -v b="$before" -v hz="$hz" -v w="$window" 'BEGIN {print (a - b) / hz * 60 / w}'
}

bench_start_display
for mode in still main card pet; do
  arg=0
  [[ "$mode" != still ]] && arg=$step
  "$floor" "$arg" "$mode" >/dev/null 2>&1 &
  bench_host=$!
  bench_pids+=("$bench_host")
  bench_until 60 floor_shown
  sleep "$settle"
  if [[ "$mode" == still ]]; then bench_print_memory "WebKitGTK alone, settled ${settle} s:"; fi
  used=$(cpu_seconds)
  if [[ "$mode" == still ]]; then
    printf 'idle: %.2f s CPU per minute\n' "$used"
    still=$used
  else
    frames=$((60000 / step))
    printf 'a dot moving every %d ms in the %s window: %.2f s CPU per minute, %.2f ms a frame over the idle figure\n' \
      "$step" "$mode" "$used" "$(awk -v u="$used" -v s="$still" -v f="$frames" 'BEGIN {print (u - s) * 1000 / f}')"
  fi
  bench_stop_host
done
