#!/usr/bin/env bash
# Soak: the desktop program under Xvfb for a long run (two hours by default) with the main
# window re-rendering every second (its clock, and a running task timer in the header) and the
# pet and the desk card open (the card polls the database every 2.5 s). Each minute it samples
# the PSS of every process of the program (the host and its web processes, from
# /proc/PID/smaps_rollup) and at the end prints the growth per hour of each and of the sum,
# fitted over the samples after the first ten minutes. Beside PSS it keeps USS (the pages only
# that process holds), which other programs mapping the same libraries cannot move, so it is
# the steadier figure on a busy machine. Figures only; it never fails on them.
#   bench/soak/soak.sh [path/to/hmdesktop] [minutes] [seconds between samples]
set -euo pipefail

binary=$(realpath "${1:-build/hmdesktop}")
minutes=${2:-120}
interval=${3:-60}
warmup_minutes=$((minutes >= 30 ? 10 : minutes / 3))
source "$(dirname "$0")/../desktop/lib.sh"
work=$bench_work

bench_start_display

# A fresh installation whose document has today's plan and a task timer running since now.
mkdir -p "$work/app/data" "$work/config"
cp "$binary" "$work/app/hmdesktop"
now=$(bench_now_ms)
today=$(date +%F)
state=$(printf '{"tasks":[%s,%s],"running":{"taskId":"t_soak1","startedAt":%d}}' \
  "{\"id\":\"t_soak1\",\"title\":\"长时间运行\",\"status\":\"doing\",\"planDate\":\"$today\",\"isTop3\":true,\"createdAt\":$now,\"updatedAt\":$now}" \
  "{\"id\":\"t_soak2\",\"title\":\"写周报\",\"status\":\"todo\",\"planDate\":\"$today\",\"createdAt\":$now,\"updatedAt\":$now}" \
  "$now")
sqlite3 "$work/app/data/hemiao.db" \
  "CREATE TABLE kv (k TEXT PRIMARY KEY, v TEXT NOT NULL, updated_at INTEGER NOT NULL);
   INSERT INTO kv VALUES ('app_state', '$state', $now);"

# Outside services point at a loopback port where nothing listens: the soak reaches nothing.
nowhere=http://127.0.0.1:9
XDG_CONFIG_HOME="$work/config" HM_OPEN_WINDOWS="pet,card" HM_SERVICE_BASE=$nowhere \
  HM_WEATHER_BASE=$nowhere HM_GEOCODE_BASE=$nowhere HM_PHOTO_BASE=$nowhere \
  "$work/app/hmdesktop" >"$work/host.log" 2>&1 &
bench_host=$!
bench_pids+=("$bench_host")

deadline=$((SECONDS + 60))
until bench_mapped "禾苗桌面助手" && bench_mapped "zi" && bench_mapped "禾苗 · 桌面卡片"; do
  if ((SECONDS > deadline)); then
    echo "the main window, the pet and the card did not all appear; host log:" >&2
    cat "$work/host.log" >&2
    exit 1
  fi
  sleep 0.5
done

samples="$work/samples.txt"  # minute pid name pss_kib uss_kib
start=$SECONDS
echo "soak: $minutes min, a sample every $interval s; PSS/USS in MiB"
for ((i = 0; ; i++)); do
  elapsed=$((SECONDS - start))
  kill -0 "$bench_host" 2>/dev/null || { echo "the program ended during the soak" >&2; exit 1; }
  t=$(awk -v s="$elapsed" 'BEGIN { printf "%.2f", s / 60 }')
  line="t=${t} min"
  total_pss=0
  total_uss=0
  while read -r pid name _rss pss uss; do
    echo "$t $pid $name $pss $uss" >>"$samples"
    total_pss=$((total_pss + pss))
    total_uss=$((total_uss + uss))
    line+="  $name/$pid $((pss / 1024))/$((uss / 1024))"
  done < <(bench_memory)
  echo "$t total total $total_pss $total_uss" >>"$samples"
  echo "$line  sum $((total_pss / 1024))/$((total_uss / 1024))"
  ((elapsed >= minutes * 60)) && break
  sleep $((interval - (SECONDS - start) % interval))
done

echo "growth per hour (least squares over the samples from minute $warmup_minutes on):"
awk -v warm="$warmup_minutes" '
  function slope(k, c) {  # KiB per minute of column c
    d = n[k] * sxx[k] - sx[k] * sx[k];
    return d > 0 ? (n[k] * sxy[k, c] - sx[k] * sy[k, c]) / d : 0;
  }
  $1 >= warm {
    k = $3 "/" $2; if ($2 == "total") k = "sum of all";
    n[k]++; sx[k] += $1; sxx[k] += $1 * $1;
    for (c = 4; c <= 5; c++) {
      sy[k, c] += $c; sxy[k, c] += $1 * $c;
      if (!((k, c) in first)) first[k, c] = $c;
      last[k, c] = $c;
    }
  }
  END {
    for (k in n) {
      printf "  %-26s PSS %+7.1f MiB/h (%.1f -> %.1f)   USS %+7.1f MiB/h (%.1f -> %.1f)   %d samples\n",
        k, slope(k, 4) * 60 / 1024, first[k, 4] / 1024, last[k, 4] / 1024,
        slope(k, 5) * 60 / 1024, first[k, 5] / 1024, last[k, 5] / 1024, n[k];
    }
  }' "$samples" | sort
