#!/usr/bin/env bash
# The desktop program beside WebKitGTK alone in the program's window shape (hm_webkit_floor, the
# floor), in one run, printed and never judged. Each round runs the floor, then the program, each
# on a fresh Xvfb display with openbox, and prints CPU (s a minute) and memory (MiB) per
# process and in total (PSS and private memory), the program's over the floor's, in these states:
#   all shown, present   main, pet and card shown, main in front, the pointer nudged every 5 s
#                        (the program's scene moving, the pet breathing);
#   pointer over main    the same with the pointer nudged at main's centre, over its page;
#   all shown, away      no input for longer than the away span (everything at rest);
#   tray, present        main closed to the tray, the pointer nudged (the pet breathing);
#   tray, away           main in the tray and no input for HM_BENCH_AWAY_S (default 600 s: the
#                        ten minutes), the memory taken at its end;
# and, for the program, how long showing main from the tray takes: the tray's "显示主界面"
# clicked over D-Bus (a stand-in StatusNotifier watcher on a session bus of the run's own) until
# main is mapped and until its page shows at its centre.
#
# "Away" is the program's own presence path with a shorter span: HM_AWAY_AFTER_MS (default here
# 15000) in place of the minute without input, so the states follow each other in minutes.
# The floor has no presence: it is measured for the same spans in the same states.
#   bench/desktop/desktop_side_by_side.sh [path/to/build] [rounds]
# Settings: HM_BENCH_SETTLE_S (20), HM_BENCH_WINDOW_S (60), HM_BENCH_AWAY_S (600),
# HM_BENCH_AWAY_AFTER_MS (15000).
set -euo pipefail

build=$(realpath "${1:-build}")
rounds=${2:-1}
settle=${HM_BENCH_SETTLE_S:-20}
window=${HM_BENCH_WINDOW_S:-60}
away_s=${HM_BENCH_AWAY_S:-600}
away_ms=${HM_BENCH_AWAY_AFTER_MS:-15000}
binary="$build/hmdesktop"
floor="$build/bench/desktop/hm_webkit_floor"
probe="$build/bench/desktop/hm_window_probe"
watcher="$build/tests/e2e/desktop/hm_fake_status_notifier_watcher"
source "$(dirname "$0")/lib.sh"
hz=$(getconf CLK_TCK)
results="$bench_work/results"
: >"$results"

# "KIND STATE PROCESS VALUE" lines for the table at the end.
note() { echo "$*" >>"$results"; }

# The name a process is filed under: host, web or network.
role() {
  case "$1" in
    WebKitWebProces*) echo web ;;
    WebKitNetworkPr*) echo network ;;
    *) echo host ;;
  esac
}

# CPU over the next `window` seconds per role, scaled to a minute: "ROLE SECONDS" lines.
cpu_per_role() {
  local before="$bench_work/cpu.before" after="$bench_work/cpu.after"
  bench_cpu_ticks >"$before"
  sleep "$window"
  bench_cpu_ticks >"$after"
  awk -v hz="$hz" -v window="$window" '
    NR == FNR { start[$1] = $3; next }
    ($1 in start) { print $2, ($3 - start[$1]) / hz * 60 / window }' "$before" "$after" |
    while read -r name used; do echo "$(role "$name") $used"; done |
    awk '{ s[$1] += $2 } END { for (r in s) print r, s[r] }'
}

# "KIND ROLE MIB" lines, KIND pss or private.
memory_per_role() {
  bench_memory | while read -r _ name _ pss own; do echo "$(role "$name") $pss $own"; done |
    awk '{ p[$1] += $2 / 1024; u[$1] += $3 / 1024 } END { for (r in p) { print "pss", r, p[r]; print "private", r, u[r] } }'
}

measure() {  # KIND STATE [cpu] [memory]
  local kind=$1 state=$2 what
  shift 2
  for what in "$@"; do
    if [[ "$what" == cpu ]]; then
      cpu_per_role | while read -r r v; do note "$kind cpu $state $r $v"; done
    else
      memory_per_role | while read -r m r v; do note "$kind $m $state $r $v"; done
    fi
  done
}

# A 1-pixel move of the pointer every 5 s, by default in the screen's top-left corner, over no
# window of either program: input, as the idle back end sees it, without hovering anything.
# With a window's title: at that window's centre, hovering whatever its page has there.
nudger=""
nudge_on() {
  if [[ -n "${1:-}" ]]; then
    eval "$(xdotool getwindowgeometry --shell "$(bench_window_id "$1")")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  else
    xdotool mousemove 4 4
  fi
  (while sleep 5; do xdotool mousemove_relative 1 0; sleep 5; xdotool mousemove_relative -- -1 0; done) &
  nudger=$!
  bench_pids+=("$nudger")
}
nudge_off() {
  [[ -n "$nudger" ]] && kill "$nudger" 2>/dev/null || true
  nudger=""
}

floor_run() {
  "$floor" >/dev/null 2>&1 &
  bench_host=$!
  bench_pids+=("$bench_host")
  bench_until 60 bench_mapped floor-main
  sleep "$settle"
  measure floor "all-shown-present" cpu memory
  nudge_on floor-main
  measure floor "pointer-over-main" cpu
  nudge_off
  measure floor "all-shown-away" cpu memory
  kill -USR1 "$bench_host"
  bench_until 30 bench_unmapped floor-main
  sleep 5
  measure floor "tray-present" cpu memory
  sleep "$away_s"
  measure floor "tray-away" memory cpu
  bench_stop_host
}

# A session bus with the stand-in watcher, so the program's tray item can be clicked.
start_bus() {
  local socket="$bench_work/bus.$1"
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" >/dev/null 2>&1 &
  bench_pids+=($!)
  bench_until 10 test -S "$socket"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"
  : >"$bench_work/watcher.log"
  "$watcher" "$bench_work/watcher.log" >/dev/null 2>&1 &
  bench_pids+=($!)
  bench_until 10 watcher_ready
}

watcher_ready() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null |
    grep -q true
}

tray_item() { sed -n 's/^registered \([^ ]*\).*/\1/p' "$bench_work/watcher.log" | head -1; }

# Clicks the tray menu's item labelled $1.
click_tray() {
  local item menu layout id
  item=$(tray_item)
  menu=$(gdbus call --session --dest "$item" --object-path /org/ayatana/NotificationItem/hm_tray \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu |
    grep -o "objectpath '[^']*'" | cut -d"'" -f2)
  layout=$(gdbus call --session --dest "$item" --object-path "$menu" \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
  id=$(grep -oP "\(\d+, \{[^}]*'label': <'$1'>" <<<"$layout" | grep -oP '^\(\d+' | tr -d '(')
  gdbus call --session --dest "$item" --object-path "$menu" \
    --method com.canonical.dbusmenu.Event -- "$id" clicked '<int32 0>' 0 >/dev/null
}

program_run() {
  start_bus "$1"
  rm -rf "$bench_work/app" "$bench_work/config"
  mkdir -p "$bench_work/app" "$bench_work/config"
  cp "$binary" "$bench_work/app/hmdesktop"
  XDG_CONFIG_HOME="$bench_work/config" HM_OPEN_WINDOWS=pet,card HM_AWAY_AFTER_MS="$away_ms" \
    "$bench_work/app/hmdesktop" >/dev/null 2>&1 &
  bench_host=$!
  bench_pids+=("$bench_host")
  bench_wait_mapped "禾苗桌面助手" >/dev/null
  bench_until 30 test -n "$(tray_item)"
  nudge_on
  sleep "$settle"
  measure program "all-shown-present" cpu memory
  nudge_off
  nudge_on "禾苗桌面助手"
  measure program "pointer-over-main" cpu
  nudge_off
  sleep $((away_ms / 1000 + 2))
  measure program "all-shown-away" cpu memory
  nudge_on
  wmctrl -i -c "$(bench_window_id "禾苗桌面助手")"  # the close button: main to the tray
  bench_until 30 bench_unmapped "禾苗桌面助手"
  sleep 5
  measure program "tray-present" cpu memory
  nudge_off
  sleep "$away_s"
  measure program "tray-away" memory cpu
  # Back from the tray: a click on the tray's item is input too.
  local clicked mapped painted
  "$probe" first-paint "禾苗桌面助手" 10000 f6faf2 >"$bench_work/painted" &
  local painting=$!
  clicked=$(bench_now_ms)
  click_tray "显示主界面"
  mapped=$("$probe" mapped "禾苗桌面助手" 10000 || echo "")
  wait "$painting" || true
  painted=$(cat "$bench_work/painted")
  [[ -n "$mapped" ]] && note "program show mapped-ms $((mapped - clicked))"
  [[ -n "$painted" ]] && note "program show painted-ms $((painted - clicked))"
  bench_stop_host
  unset DBUS_SESSION_BUS_ADDRESS
}

bench_start_display
for round in $(seq 1 "$rounds"); do
  floor_run
  program_run "$round"
done

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); ${rounds} round(s), CPU windows ${window} s, away ${away_s} s (span ${away_ms} ms)"
cp "$results" "${HM_BENCH_RESULTS:-/dev/null}" 2>/dev/null || true
awk '
  function range(key,   n, lo, hi, i, v) {
    n = count[key]; if (n == 0) return "—"
    lo = hi = vals[key, 1]
    for (i = 2; i <= n; i++) { v = vals[key, i]; if (v < lo) lo = v; if (v > hi) hi = v }
    return (lo == hi || n == 1) ? sprintf(fmt, lo) : sprintf(fmt "–" fmt, lo, hi)
  }
  function add(key, v) { count[key]++; vals[key, count[key]] = v }
  $2 == "cpu" || $2 == "pss" || $2 == "private" {
    # One value per process role a run; the total is their sum, per run.
    run = $1 SUBSEP $2 SUBSEP $3 SUBSEP (++seen[$1, $2, $3, $4])
    add($1 SUBSEP $2 SUBSEP $3 SUBSEP $4, $5); total[run] += $5
  }
  $2 == "show" { add("show" SUBSEP $3, $4) }
  END {
    for (r in total) {
      split(r, part, SUBSEP)
      add(part[1] SUBSEP part[2] SUBSEP part[3] SUBSEP "total", total[r])
      sum[part[1], part[2], part[3]] += total[r]; n[part[1], part[2], part[3]]++
    }
    split("all-shown-present pointer-over-main all-shown-away tray-present tray-away", states, " ")
    split("cpu pss private", kinds, " ")
    title["cpu"] = "CPU, s a minute"; title["pss"] = "PSS, MiB"; title["private"] = "private memory, MiB"
    for (k = 1; k <= 3; k++) {
      kind = kinds[k]
      fmt = kind == "cpu" ? "%.2f" : "%.0f"
      printf "\n%s (host / web / network = total)\n", title[kind]
      printf "%-19s %-40s %-40s %s\n", "state", "floor", "program", "program / floor"
      for (s = 1; s <= 5; s++) {
        st = states[s]; line = ""
        if (!n["floor", kind, st] && !n["program", kind, st]) continue
        for (w = 1; w <= 2; w++) {
          who = w == 1 ? "floor" : "program"
          cell = range(who SUBSEP kind SUBSEP st SUBSEP "host") " / " range(who SUBSEP kind SUBSEP st SUBSEP "web") " / " range(who SUBSEP kind SUBSEP st SUBSEP "network") " = " range(who SUBSEP kind SUBSEP st SUBSEP "total")
          line = line sprintf("%-40s ", cell)
        }
        f = n["floor", kind, st] ? sum["floor", kind, st] / n["floor", kind, st] : 0
        g = n["program", kind, st] ? sum["program", kind, st] / n["program", kind, st] : 0
        ratio = f > 0 ? sprintf("%.1f× (%+.2f)", g / f, g - f) : "—"
        printf "%-19s %s%s\n", st, line, ratio
      }
    }
    fmt = "%d"
    printf "\nshow main from the tray: mapped after %s ms, its page shown after %s ms\n", range("show" SUBSEP "mapped-ms"), range("show" SUBSEP "painted-ms")
  }' "$results"
