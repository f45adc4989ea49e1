#!/usr/bin/env bash
# Runs the whole test suite of a build folder, as `./build.sh test` does, while busy loops keep
# every core busy twice over: the tests must hold on a loaded machine. Not part of CI's run.
#   tests/loaded_run.sh [build folder] [runs] [busy loops]
# The build folder defaults to build, the runs to 3, the loops to twice the cores. A build made
# with -DTARNEL_SANITIZE=ON runs under the sanitizers with the test command's options. Prints
# the failed tests of each run and at the end how many runs and failures there were. A run fails
# when a test fails, when xvfb-run or either CTest run ends with an error, or when the two CTest
# runs did not both finish (an X server that never started, say).
set -uo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build}
runs=${2:-3}
loops=${3:-$((2 * $(nproc)))}
jobs=$(nproc)
[ -f "$dir/CTestTestfile.cmake" ] || { echo "no tests built in $dir" >&2; exit 2; }

busy=()
stop_busy() {
  [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null
  busy=()
}
trap stop_busy EXIT
for _ in $(seq "$loops"); do
  (while :; do :; done) &
  busy+=($!)
done

asan_gl=""
if grep -q '^TARNEL_SANITIZE:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
  # As the test command: leak checks headless, none in the tests that draw.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  asan_gl=detect_leaks=0:abort_on_error=1
fi

failed_runs=0
failures=0
for run in $(seq "$runs"); do
  log=$(mktemp)
  start=$(date +%s)
  # Both CTest runs, the second even when the first fails; the status is 0 only when both pass.
  TARNEL_NO_MESSAGE_BOX=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c "
    ctest --test-dir '$dir' -j $jobs --output-on-failure --no-tests=error -LE gl
    headless=\$?
    ASAN_OPTIONS='${asan_gl:-${ASAN_OPTIONS:-}}' ctest --test-dir '$dir' -j $jobs \
      --output-on-failure --no-tests=error -L gl &&
      [ \$headless -eq 0 ]" >"$log" 2>&1
  status=$?
  # CTest lists each failed test under this header, a tab before its number, and ends each run
  # with its time.
  awk '/^The following tests FAILED:/ { on = 1; next }
    on && /^[[:space:]]+[0-9]+ - / { print; next } { on = 0 }' "$log" >"$log.failed"
  n=$(wc -l <"$log.failed")
  finished=$(grep -c 'Total Test time' "$log")
  echo "run $run: $(( $(date +%s) - start )) s, $n failed, exit status $status," \
    "$finished of 2 CTest runs finished, load $(cut -d' ' -f1-3 /proc/loadavg)"
  grep -h 'Total Test time' "$log" | sed 's/^/  /'
  cat "$log.failed"
  failures=$((failures + n))
  if [ "$n" -gt 0 ] || [ "$status" -ne 0 ] || [ "$finished" -ne 2 ]; then
    failed_runs=$((failed_runs + 1))
    cp "$log" "$dir/loaded_run_$run.log"
    [ "$n" -gt 0 ] || tail -5 "$log" | sed 's/^/  /'
  fi
  rm -f "$log" "$log.failed"
done
stop_busy
echo "$runs runs with $loops busy loops: $failed_runs failed, $failures failed tests"
[ "$failed_runs" -eq 0 ]
