# Shared by the desktop benchmarks (sourced, not run): a private Xvfb display with openbox, a
# fresh installation of the program, and per-process figures read from /proc.
#
# Settings from the environment:
#   HM_BENCH_OPEN_WINDOWS  the value of HM_OPEN_WINDOWS for the program (default "pet,card")
#   HM_ASSET_DIR           serve pages from this folder before the embedded UI (default: none,
#                          the real UI that the executable carries)

bench_work=$(mktemp -d)
bench_pids=()
bench_cleanup() {
  local pid
  for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$bench_work"
}
trap bench_cleanup EXIT

# Starts Xvfb (1920×1080) with openbox and exports DISPLAY.
bench_start_display() {
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  bench_pids+=($!)
  local number
  read -r -u 3 number
  export DISPLAY=":$number" DBUS_SESSION_BUS_ADDRESS= WAYLAND_DISPLAY=
  openbox --sm-disable >/dev/null 2>&1 &
  bench_pids+=($!)
  bench_until 30 bench_window_manager_runs
}

bench_window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

bench_now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts a fresh installation of BINARY (copied into the work folder, a new per-user folder) and
# sets bench_host (its pid) and bench_started (epoch ms just before the start).
bench_start_host() {
  local binary=$1
  rm -rf "$bench_work/app" "$bench_work/config"
  mkdir -p "$bench_work/app" "$bench_work/config"
  cp "$binary" "$bench_work/app/hmdesktop"
  bench_started=$(bench_now_ms)
  XDG_CONFIG_HOME="$bench_work/config" HM_OPEN_WINDOWS="${HM_BENCH_OPEN_WINDOWS-pet,card}" \
    "$bench_work/app/hmdesktop" >/dev/null 2>&1 &
  bench_host=$!
  bench_pids+=("$bench_host")
}

bench_stop_host() {
  kill "$bench_host" 2>/dev/null || true
  wait "$bench_host" 2>/dev/null || true
  sleep 0.5  # the web processes leave once their host is gone
}

# The host and every process under it, one pid a line.
bench_processes() {
  local pid=${1:-$bench_host} child
  [[ -d /proc/$pid ]] || return 0
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do bench_processes "$child"; done
}

bench_window_id() {
  local title=$1 id
  for id in $(xdotool search --pid "$bench_host" 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$title" ]]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

bench_mapped() {
  local id
  id=$(bench_window_id "$1") || return 1
  xwininfo -id "$id" 2>/dev/null | grep -q IsViewable
}

# Runs the command until it succeeds, at most $1 seconds (then says so and fails).
bench_until() {
  local limit=$1 deadline
  shift
  deadline=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS > deadline)); then
      echo "gave up after ${limit} s waiting for: $*" >&2
      return 1
    fi
    sleep 0.01
  done
}

bench_unmapped() { ! bench_mapped "$1"; }

# Waits (at most a minute) until the window titled $1 is mapped and prints the epoch ms when it
# was seen.
bench_wait_mapped() {
  bench_until 60 bench_mapped "$1"
  bench_now_ms
}

# "PID NAME RSS_KIB PSS_KIB PRIVATE_KIB" for every process of the program. PSS shares each page
# among all the processes on the machine that map it, so other programs using the same libraries
# (another WebKit program, a second copy of this one) lower it. Private counts the pages that no
# other process maps: the process's own memory, and library pages only while nothing else uses
# the library.
bench_memory() {
  local pid
  for pid in $(bench_processes); do
    [[ -r /proc/$pid/smaps_rollup ]] || continue
    awk -v pid="$pid" -v name="$(cat "/proc/$pid/comm")" '
      /^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {u += $2}
      END {print pid, name, r + 0, p + 0, u + 0}' "/proc/$pid/smaps_rollup"
  done
}

# Prints the memory table with totals under the heading $1, from the table in file $2 if given
# (else from a fresh reading).
bench_print_memory() {
  echo "$1"
  if [[ -n "${2:-}" ]]; then cat "$2"; else bench_memory; fi | awk '
    { printf "  %-8s %-16s RSS %6.1f MiB  PSS %6.1f MiB  private %6.1f MiB\n", $1, $2, $3 / 1024, $4 / 1024, $5 / 1024
      rss += $3; pss += $4; own += $5; n++ }
    END { printf "  total: %d processes, RSS %.1f MiB, PSS %.1f MiB, private %.1f MiB\n", n, rss / 1024, pss / 1024, own / 1024 }'
}

# "PID NAME TICKS" (user + system clock ticks so far) for every process of the program.
bench_cpu_ticks() {
  local pid
  for pid in $(bench_processes); do
    [[ -r /proc/$pid/stat ]] || continue
    # The name field may hold spaces: read the fields after its closing parenthesis.
    sed -E 's/^[0-9]+ \((.*)\) (.*)$/\2/' "/proc/$pid/stat" |
      awk -v pid="$pid" -v name="$(cat "/proc/$pid/comm")" '{print pid, name, $12 + $13}'
  done
}
