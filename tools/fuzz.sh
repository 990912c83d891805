#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, by clang, in build/fuzz) and runs each on a working copy
# of its seed corpus for a while; fails when one finds a crash, a leak or a sanitizer report, and
# names the input it left in build/fuzz/findings/.
#
#   tools/fuzz.sh                      every target for 5 s (what ./test runs)
#   tools/fuzz.sh --seconds 600        longer runs
#   tools/fuzz.sh --seconds 60 query   only the targets named (request_head, query, ...)
#
# The targets run side by side, at most --jobs at once (default: half the cores). What a run adds
# to a corpus stays in build/fuzz/corpus/, so a later run goes on from there; fuzz/corpus/ holds
# only the small seeds. Each target's executions are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=5
jobs=$(( ($(nproc 2>/dev/null || echo 2) + 1) / 2 ))
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (tools/install-deps.sh test)" >&2; exit 1; }
build=build/fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUINDLE_FUZZ=ON -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzzers -j"$jobs" >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_one() {  # target
  local t=$1 corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "$corpus" >"$build/logs/$t.log" 2>&1
}
pids=()
names=()
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
failed=0
for i in "${!pids[@]}"; do
  t=${names[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FOUND; failed=1; fi
  execs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$build/logs/$t.log")
  printf "%-16s %12s executions in %ss, corpus %s inputs: %s\n" "$t" "${execs:-?}" "$seconds" \
    "$(ls "$build/corpus/$t" | wc -l)" "$status"
  if [ "$status" = FOUND ]; then
    grep -m3 -E "ERROR|runtime error|SUMMARY|deadly signal" "$build/logs/$t.log" | sed 's/^/    /'
    ls "$build/findings/$t-"* 2>/dev/null | sed 's/^/    input: /'
  fi
done
exit "$failed"
