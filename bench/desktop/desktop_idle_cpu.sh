#!/usr/bin/env bash
# Idle CPU of the desktop program, printed, never judged. A fresh installation under Xvfb +
# openbox with the real UI and the pet and the card open; after settling (HM_BENCH_SETTLE_S,
# default 15 s) it counts the CPU time (user + system) of every process over HM_BENCH_WINDOW_S
# (default 60 s) with no input, first with the main window shown, then with it closed to the tray.
#   bench/desktop/desktop_idle_cpu.sh [path/to/hmdesktop]
set -euo pipefail

binary=$(realpath "${1:-build/hmdesktop}")
settle=${HM_BENCH_SETTLE_S:-15}
window=${HM_BENCH_WINDOW_S:-60}
source "$(dirname "$0")/lib.sh"
hz=$(getconf CLK_TCK)

# Prints, per process and in total, the CPU seconds spent over the next `window` seconds,
# scaled to one minute, and as a share of one core.
measure() {
  local before="$bench_work/cpu.before" after="$bench_work/cpu.after"
  bench_cpu_ticks >"$before"
  sleep "$window"
  bench_cpu_ticks >"$after"
  echo "$1 (${window} s):"
  awk -v hz="$hz" -v window="$window" '
    NR == FNR { start[$1] = $3; next }
    { used = ($3 - start[$1]) / hz
      printf "  %-8s %-16s %6.2f s CPU per minute  %5.2f %% of one core\n", $1, $2, used * 60 / window, used * 100 / window
      total += used }
    END { printf "  total: %.2f s CPU per minute, %.2f %% of one core\n", total * 60 / window, total * 100 / window }
  ' "$before" "$after"
}

bench_start_display
bench_start_host "$binary"
bench_wait_mapped "禾苗桌面助手" >/dev/null
sleep "$settle"
measure "main window shown, pet and card open"

main=$(bench_window_id "禾苗桌面助手")
wmctrl -i -c "$main"  # the close button: hides main to the tray
bench_until 30 bench_unmapped "禾苗桌面助手"
sleep 5
measure "main window in the tray, pet and card open"
bench_stop_host
