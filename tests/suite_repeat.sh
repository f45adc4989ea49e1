#!/usr/bin/env bash
# Runs every test suite of a build folder's test programs in one process of its own, three
# times over in a shuffled order (--gtest_filter=<suite>.* --gtest_repeat=3 --gtest_shuffle),
# and compares each test's verdict with CTest's, which runs every test alone: a test that only
# passes alone leaves a module-level record changed for the next one. Not part of CI's run.
#   tests/suite_repeat.sh [build folder] [jobs]
# The build folder defaults to build, the jobs to 6. The whole run has a virtual display, and a
# build made with -DTARNEL_SANITIZE=ON runs with the test command's sanitizer options. Prints
# the tests whose verdicts differ and the counts; fails when any differ. The outputs stay in
# <build folder>/suite_repeat.
set -uo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build}
jobs=${2:-6}
[ -f "$dir/CTestTestfile.cmake" ] || { echo "no tests built in $dir" >&2; exit 2; }
dir=$(cd "$dir" && pwd)
work=$dir/suite_repeat
rm -rf "$work" && mkdir -p "$work"

export TARNEL_NO_MESSAGE_BOX=1
gl_asan=""
if grep -q '^TARNEL_SANITIZE:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  gl_asan=detect_leaks=0:abort_on_error=1 # as the test command: no leak checks where GL draws
fi

# One line "program suite" for every suite of every test program.
programs=$(find "$dir/tests" -maxdepth 1 -name 'tests_*' -type f -perm -u+x | sort)
for program in $programs; do
  "$program" --gtest_list_tests | awk -v p="$program" '/^[^ ]/ { sub(/\..*/, ""); print p, $0 }'
done >"$work/suites"

# One suite's run, its output into a file of its own; a script of its own, since xvfb-run's
# shell passes no exported functions on.
cat >"$work/run_suite" <<'SUITE'
out="$work/$(basename "$1").$(echo "$2" | tr '/' '_').out"
case "$1" in *_gl) [ -n "$gl_asan" ] && export ASAN_OPTIONS=$gl_asan ;; esac
timeout 3600 "$1" --gtest_filter="$2.*" --gtest_repeat=3 --gtest_shuffle >"$out" 2>&1
SUITE
export gl_asan work

start=$(date +%s)
# The tests that draw need a display; those that start X servers start their own.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  xargs -P "$jobs" -L 1 bash "$work/run_suite" <"$work/suites"
repeat_seconds=$(( $(date +%s) - start ))
# A test passed the repeated run when each of its three runs reported it OK or skipped.
cat "$work"/*.out | sed -n 's/^\[       OK \] \([^ ]*\).*/\1/p; s/^\[  SKIPPED \] \([^ ]*\).*/\1/p' |
  sort | uniq -c | awk '$1 == 3 { print $2 }' | sort >"$work/repeat_passed"

# CTest's verdicts, one test a process; a skipped test counts as passed both ways.
start=$(date +%s)
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c "
  ctest --test-dir '$dir' -j $jobs --no-tests=error -LE gl
  ASAN_OPTIONS='${gl_asan:-${ASAN_OPTIONS:-}}' ctest --test-dir '$dir' -j $jobs --no-tests=error -L gl
  " >"$work/ctest.log" 2>&1
ctest_seconds=$(( $(date +%s) - start ))
verdicts='s/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+ *(\*\*\*)?([A-Za-z]+).*/\1 \3/p'
sed -nE "$verdicts" "$work/ctest.log" >"$work/ctest_verdicts"
awk '$2 == "Passed" || $2 == "Skipped" { print $1 }' "$work/ctest_verdicts" | sort >"$work/ctest_passed"
awk '{ print $1 }' "$work/ctest_verdicts" | sort >"$work/ctest_all"

suites=$(wc -l <"$work/suites")
tests=$(wc -l <"$work/ctest_all")
ctest_failed=$(comm -23 "$work/ctest_all" "$work/ctest_passed" | wc -l)
only_alone=$(comm -23 "$work/ctest_passed" "$work/repeat_passed")
only_together=$(comm -13 "$work/ctest_passed" "$work/repeat_passed")
for t in $only_alone; do echo "passes alone, fails in its suite's repeated run: $t"; done
for t in $only_together; do echo "fails alone, passes in its suite's repeated run: $t"; done
differ=$(printf '%s\n' $only_alone $only_together | grep -c .)
echo "$suites suites, $tests tests: $ctest_failed failed alone; $differ verdicts differ" \
  "(repeated runs $repeat_seconds s, one test a process $ctest_seconds s)"
[ "$differ" -eq 0 ]
