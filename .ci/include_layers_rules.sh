#!/usr/bin/env bash
# Runs include_layers.sh on small trees of its own, none of them a git checkout: downward
# includes however spelt and the tie files' upward ones pass; each spelling of an upward include
# and each include of a tie header from another file, added alone, fails, counted 1 and listed;
# an allowance lets that many pass.
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/include_layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

put() { # tree, file, lines...
  local tree=$1 file=$2; shift 2
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$@" >>"$tree/$file"
}

base=$scratch/base
mkdir -p "$base/.ci"
cp "$script" "$base/.ci/"
put "$base" terrain/ground.cpp '#include "ground.h"' '#include "platform/log.h"' \
  '#include <platform/log.h>' '#include "../platform/log.h"' '#include "./ground_mesh.h"' \
  '#include <ode/ode.h>' '#include <vector>' '// #include "editor/editor.h"'
put "$base" race/game_main.h '#include "presentation/menu.h"'
put "$base" race/game_main.cpp '#include "game_main.h"' '#include "editor/editor.h"'
put "$base" race/frame_loop.cpp '#include "presentation/menu.h"' '#include "editor/editor.h"'
put "$base" race/frame_loop_tick.cpp '#include <presentation/hud.h>'
put "$base" race/console_commands.h '#include "race/game_main.h"'
put "$base" race/console_commands.cpp '#include "../editor/editor.h"'
put "$base" race/main.cpp '#include "race/game_main.h"'
put "$base" tools/make_game_data.cpp '#include "race/line_library.h"'
put "$base" tests/race/line_test.cpp '#include "tools/seed_lines.h"' '#include "editor/editor.h"'

failed=0
fail() { cat "$scratch/out.txt"; echo "FAIL: $1"; failed=$((failed + 1)); }

bash "$base/.ci/include_layers.sh" >"$scratch/out.txt" 2>&1 || fail "a tree without upward includes fails"
grep -q "order: 0 " "$scratch/out.txt" || fail "a tree without upward includes not counted 0"

# file | line added at its end | what it shows
cases=(
  'terrain/loader.cpp|#include "race/game_state.h"|a folder above'
  'race/world_step.cpp|  #  include "presentation/hud.h"|spaces around the hash'
  'platform/memory.h|#include "terrain/ground.h"|a header'
  'terrain/loader.cpp|#include "../race/game_state.h"|a path from the file'"'"'s folder'
  'terrain/loader.cpp|#include <race/game_state.h>|angle brackets'
  'terrain/loader.cpp|#include "terrain/../race/game_state.h"|a path from the root through ..'
  'terrain/ground.cpp|#include "./../bike/rider.h"|a path with . and ..'
  'bike/wheel.cpp|#include "tools/seed_lines.h"|the game-data program'
  'editor/editor.cpp|#include "bench/bench_main.h"|the benchmarks'
  'editor/editor.cpp|#include <tests/support/deadline.h>|the tests'
  'race/world_step.cpp|#include "race/game_main.h"|a tie header that includes presentation'
  'race/world_step.cpp|#include "game_main.h"|that tie header beside the file'
  'race/console_line.cpp|#include "race/console_commands.h"|a tie header through another'
  'terrain/loader.cpp|#include "race/console_commands.h"|a tie header from below race'
  'presentation/menu_pages.cpp|#include "race/console_commands.h"|a tie header from as high as it reaches'
  'editor/editor.cpp|#include "race/game_main.h"|a tie header from the top folder'
  'bike/wheel.cpp|#include "race/frame_loop.h"|a tie header that includes nothing'
  'race/game_main_menu.cpp|#include "presentation/menu.h"|a new file named like the entry'
  'race/console_commands_help.h|#include "editor/editor.h"|a new file named like the console'
  'race/frame_loop_draw.cpp|#include "presentation/scene.h"|a new file named like the frame loop'
  'race/frame_loop.h|#include "presentation/scene.h"|the frame loop'"'"'s header'
)
checks=2
for i in "${!cases[@]}"; do
  IFS='|' read -r file line what <<<"${cases[$i]}"
  tree=$scratch/case$i
  cp -r "$base" "$tree"
  put "$tree" "$file" "$line"
  number=$(wc -l <"$tree/$file")
  checks=$((checks + 1))
  if bash "$tree/.ci/include_layers.sh" >"$scratch/out.txt" 2>&1; then
    fail "$what ($file: $line) passes"
  elif ! grep -q "order: 1 " "$scratch/out.txt"; then
    fail "$what ($file: $line) not counted 1"
  elif ! grep -q "^$file:$number:" "$scratch/out.txt"; then
    fail "$what ($file: $line) not listed as $file:$number"
  fi
done

tree=$scratch/allowed
cp -r "$base" "$tree"
put "$tree" terrain/loader.cpp '#include "race/game_state.h"' '#include <bike/rider.h>'
put "$tree" bike/wheel.cpp '#include "tools/seed_lines.h"'
checks=$((checks + 1))
bash "$tree/.ci/include_layers.sh" 3 >"$scratch/out.txt" 2>&1 || fail "the allowance of 3 fails"
checks=$((checks + 1))
if bash "$tree/.ci/include_layers.sh" 2 >"$scratch/out.txt" 2>&1; then
  fail "3 upward includes pass an allowance of 2"
fi

[ "$failed" -eq 0 ] || { echo "include_layers.sh: $failed of $checks checks failed"; exit 1; }
echo "include_layers.sh: $checks checks passed"
