#!/usr/bin/env bash
# Runs every libFuzzer target of a sanitizer tree for a while, JOBS at a time:
#   tools/fuzz.sh TREE [SECONDS] [JOBS]
# Each target starts from its seed corpus in fuzz/corpus/NAME, with the libFuzzer flags of
# fuzz/NAME.options when there is one, and keeps what it finds in
# TREE/fuzz-work/NAME (so the next run goes on from there). A crash is written to
# TREE/fuzz-artifacts/NAME-crash-…; turn it into a corpus entry (fuzz/corpus/NAME/…) and a fix.
set -euo pipefail

tree=${1:?usage: tools/fuzz.sh TREE [SECONDS] [JOBS]}
seconds=${2:-600}
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "$tree" && pwd)

mapfile -t targets < <(find "$tree/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz targets in $tree/fuzz (build the tree with -DHM_FUZZ=ON first)" >&2
  exit 1
fi

mkdir -p "$tree/fuzz-work" "$tree/fuzz-artifacts" "$tree/fuzz-logs"
export ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local binary=$1 name
  name=$(basename "$binary")
  name=${name#fuzz_}
  mkdir -p "$tree/fuzz-work/$name"
  local flags=()
  if [[ -f "$root/fuzz/$name.options" ]]; then
    mapfile -t flags < <(grep '^-' "$root/fuzz/$name.options")
  fi
  # libFuzzer's own default (the largest seed, at least 4 KB) never reaches the inputs nested past
  # the JSON readers' depth limit.
  if ! printf '%s\n' "${flags[@]}" | grep -q '^-max_len='; then flags+=(-max_len=262144); fi
  "$binary" -max_total_time="$seconds" -print_final_stats=1 "${flags[@]}" \
    -artifact_prefix="$tree/fuzz-artifacts/$name-" \
    "$tree/fuzz-work/$name" "$root/fuzz/corpus/$name" >"$tree/fuzz-logs/$name.log" 2>&1 || true
  local stats
  stats=$(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$tree/fuzz-logs/$name.log" |
    sed 's/^stat:://' | tr '\n' ' ')
  echo "$name: ${stats:-no final stats (see $tree/fuzz-logs/$name.log)}"
}
export -f run_one
export tree seconds root

echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

shopt -s nullglob
found=("$tree"/fuzz-artifacts/*)
if [[ ${#found[@]} -gt 0 ]]; then
  echo "findings (logs in $tree/fuzz-logs):"
  printf '  %s\n' "${found[@]}"
  exit 1
fi
echo "no findings"
