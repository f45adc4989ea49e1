#!/usr/bin/env bash
# Builds the world step's tests and its benchmark under ThreadSanitizer in build-tsan/ and runs
# them: the worker pool, the contact pruning and thread-count identity tests, the world step
# tests and a short world tick benchmark. Any race report fails the run. Too slow for every CI
# run; run it after changing what the world step does on its workers.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-tsan
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$dir" -j "${JOBS:-8}" --target tests_platform tests_bike tests_race world_tick_bench

export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
export TARNEL_NO_MESSAGE_BOX=1
# ThreadSanitizer cannot map its shadow memory under the widest address randomisation.
run() { setarch "$(uname -m)" -R "$@"; }
run "$dir/tests/tests_platform" --gtest_filter='worker_pool_test.*'
run "$dir/tests/tests_bike" --gtest_filter='contact_pruning_test.*:world_step_threads_test.*'
run "$dir/tests/tests_race" --gtest_filter='world_step_test.*:physics_threads_test.*'
run "$dir/bench/world_tick_bench" --benchmark_min_time=0.05 --benchmark_filter='riders:(10|160)/'
echo "ThreadSanitizer: no race reported"
