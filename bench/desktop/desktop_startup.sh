#!/usr/bin/env bash
# Desktop start-up and memory figures, printed, never judged. Each run starts a fresh installation
# under Xvfb + openbox with the real UI and the pet and the card open, and prints:
#   - process start → the splash's first painted frame, and → the main window mapped (with how
#     far past the 3.2 s splash floor that was);
#   - after settling (HM_BENCH_SETTLE_S, default 15 s): RSS and PSS (from /proc/PID/smaps_rollup,
#     which counts each shared page once) per process, their totals and the number of processes;
#   - with HM_BENCH_MINUTES=N (the issue's figure is 10), the same table N minutes later on the
#     last run, and the growth of the totals (RSS, PSS, private).
#   bench/desktop/desktop_startup.sh [path/to/hmdesktop] [runs]
set -euo pipefail

binary=$(realpath "${1:-build/hmdesktop}")
runs=${2:-3}
settle=${HM_BENCH_SETTLE_S:-15}
minutes=${HM_BENCH_MINUTES:-0}
probe=$(dirname "$binary")/bench/desktop/hm_window_probe
source "$(dirname "$0")/lib.sh"

bench_start_display
floor=3200
for run in $(seq 1 "$runs"); do
  splash_file="$bench_work/splash.$run"
  bench_start_host "$binary"
  probe_pid=""
  if [[ -x "$probe" ]]; then
    # The probe looks every 2 ms from one X connection; without it the scripts' own polling
    # (a few processes a look) is good to some tens of milliseconds.
    "$probe" first-paint hm-splash 10000 >"$splash_file" &
    probe_pid=$!
    mapped=$("$probe" mapped "禾苗桌面助手" 15000)
  else
    mapped=$(bench_wait_mapped "禾苗桌面助手")
  fi
  [[ -z "$probe_pid" ]] || wait "$probe_pid" || true
  splash="?"
  [[ -s "$splash_file" ]] && splash=$(($(cat "$splash_file") - bench_started))
  printf 'run %d: splash first frame after %s ms; main mapped after %d ms (%+d ms over the %d ms floor)\n' \
    "$run" "$splash" $((mapped - bench_started)) $((mapped - bench_started - floor)) "$floor"
  sleep "$settle"
  settled_file="$bench_work/memory.settled"
  bench_memory >"$settled_file"
  bench_print_memory "  settled ${settle} s after start:" "$settled_file"
  if [[ "$run" == "$runs" && "$minutes" != 0 ]]; then
    sleep $((minutes * 60))
    later_file="$bench_work/memory.later"
    bench_memory >"$later_file"
    bench_print_memory "  ${minutes} min later:" "$later_file"
    # PSS also moves when other programs on the machine start or stop using the same
    # libraries; private memory is the program's own.
    awk -v m="$minutes" '
      NR == FNR { r0 += $3; p0 += $4; u0 += $5; next }
      { r1 += $3; p1 += $4; u1 += $5 }
      END { printf "  growth over %d min: RSS %+.1f MiB, PSS %+.1f MiB, private %+.1f MiB\n", m,
              (r1 - r0) / 1024, (p1 - p0) / 1024, (u1 - u0) / 1024 }' "$settled_file" "$later_file"
  fi
  bench_stop_host
done
