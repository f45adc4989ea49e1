#!/usr/bin/env bash
# Runs include_layers.sh on small trees of its own, none of them a git checkout, each with a
# compile database naming its .cpp and .cc files: downward includes however spelt, the tie
# files' upward ones and the tests' system headers pass; each way of reaching a file up the
# order, a tie header, a folder outside the order or a system header kept for the platform,
# added alone, fails, counted 1 and listed; an allowance lets that many pass.
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/include_layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A new file starts with its name: GCC takes headers of the same text and time for one under
# #pragma once.
put() { # tree, file, lines...
  local tree=$1 file=$2; shift 2
  mkdir -p "$tree/$(dirname "$file")"
  [ -e "$tree/$file" ] || echo "// $file" >"$tree/$file"
  printf '%s\n' "$@" >>"$tree/$file"
}

# The compile database of a tree: every .cpp and .cc with the tree as the include root, and the
# flags of the tree's file "extra_flags" (file, flags) for the file it names.
write_database() { # tree
  local tree=$1 file flags first=1
  mkdir -p "$tree/build"
  {
    echo "["
    while read -r file; do
      flags=""
      [ -f "$tree/extra_flags" ] && flags=$(awk -v f="$file" '$1 == f { $1 = ""; print }' "$tree/extra_flags")
      [ $first -eq 1 ] || echo ","
      first=0
      printf '{\n  "directory": "%s",\n  "command": "g++ -std=c++20 -I%s%s -o x.o -c %s",\n  "file": "%s"\n}\n' \
        "$tree/build" "$tree" "$flags" "$tree/$file" "$tree/$file"
    done < <(cd "$tree" && find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.cc' \) \
      -printf '%P\n' | LC_ALL=C sort)
    echo "]"
  } >"$tree/build/compile_commands.json"
}

base=$scratch/base
mkdir -p "$base/.ci"
cp "$script" "$base/.ci/"
# Headers that read nothing.
for header in platform/log.h platform/memory.h terrain/ground.h terrain/ground_mesh.h bike/rider.h \
  race/game_state.h race/world_step.h race/line_library.h presentation/hud.h presentation/menu.h \
  presentation/scene.h editor/editor.h physics/joint.h tools/seed_lines.h bench/bench_main.h \
  tests/support/deadline.h; do
  put "$base" "$header" '#pragma once'
done
put "$base" platform/window.h '#pragma once' '#include <SDL2/SDL.h>'
put "$base" platform/window.cpp '#include "platform/window.h"' '#include "memory.h"' \
  '#include <AL/al.h>' '#include <sys/socket.h>' '#include <thread>'
put "$base" terrain/ground.cpp '#include "ground.h"' '#include "platform/log.h"' \
  '#include <platform/log.h>' '#include "../platform/log.h"' '#include "./ground_mesh.h"' \
  '#include "platform/memory.h"' '#include <ode/ode.h>' '#include <vector>' \
  '// #include "editor/editor.h"'
put "$base" terrain/loader.cpp '#include "terrain/ground.h"'
put "$base" terrain/particles.cpp '#include "platform/log.h"'
put "$base" bike/wheel.cpp '#include "bike/rider.h"'
put "$base" race/race_limits.h '#pragma once' 'constexpr int max_riders = 160;'
put "$base" race/world_step.cpp '#include "race/world_step.h"' '#include "race/race_limits.h"' \
  '#include "race/line_library.h"' '#include "race/game_state.h"'
put "$base" race/console_line.cpp '#include "bike/rider.h"'
put "$base" race/game_main.h '#pragma once' '#include "presentation/menu.h"'
put "$base" race/game_main.cpp '#include "game_main.h"' '#include "editor/editor.h"'
put "$base" race/frame_loop.h '#pragma once' '#include "presentation/scene.h"'
put "$base" race/frame_loop.cpp '#include "race/frame_loop.h"' '#include "editor/editor.h"'
put "$base" race/frame_loop_tick.cpp '#include <presentation/hud.h>'
put "$base" race/console_commands.h '#pragma once' '#include "race/game_main.h"'
put "$base" race/console_commands.cpp '#include "../editor/editor.h"'
put "$base" race/main.cpp '#include "race/game_main.h"'
put "$base" presentation/menu_pages.cpp '#include "presentation/menu.h"' '#include "race/world_step.h"'
put "$base" editor/editor.cpp '#include "editor/editor.h"'
put "$base" tools/make_game_data.cpp '#include "race/line_library.h"' '#include "tools/seed_lines.h"'
put "$base" bench/world_bench.cpp '#include "race/game_main.h"' '#include "bench/bench_main.h"'
put "$base" tests/race/line_test.cpp '#include "tools/seed_lines.h"' '#include "editor/editor.h"' \
  '#include "race/console_commands.h"' '#include <SDL2/SDL.h>' '#include <AL/alc.h>' \
  '#include <thread>' '#include <sys/socket.h>' '#include <netinet/in.h>' '#include "platform/window.h"'
write_database "$base"

failed=0
fail() { cat "$scratch/out.txt"; echo "FAIL: $1"; failed=$((failed + 1)); }

bash "$base/.ci/include_layers.sh" "$base/build" >"$scratch/out.txt" 2>&1 || fail "a tree without upward includes fails"
grep -q "platform: 0 " "$scratch/out.txt" || fail "a tree without upward includes not counted 0"

# Each case adds to a copy of the tree ($1 the copy) and names the one finding it makes.
up_from_folder() { put "$1" terrain/loader.cpp '#include "race/game_state.h"'; }
spaces_around_hash() { put "$1" race/world_step.cpp '  #  include "presentation/hud.h"'; }
header_up() { put "$1" platform/memory.h '#include "terrain/ground.h"'; }
from_own_folder() { put "$1" terrain/loader.cpp '#include "../race/game_state.h"'; }
angle_brackets() { put "$1" terrain/loader.cpp '#include <race/game_state.h>'; }
root_through_dots() { put "$1" terrain/loader.cpp '#include "terrain/../race/game_state.h"'; }
dot_and_dots() { put "$1" terrain/ground.cpp '#include "./../bike/rider.h"'; }
game_data_program() { put "$1" bike/wheel.cpp '#include "tools/seed_lines.h"'; }
benchmarks() { put "$1" editor/editor.cpp '#include "bench/bench_main.h"'; }
the_tests() { put "$1" editor/editor.cpp '#include <tests/support/deadline.h>'; }
macro_include() { put "$1" terrain/loader.cpp '#define STATE_HEADER "race/game_state.h"' '#include STATE_HEADER'; }
macro_pieces() { put "$1" terrain/loader.cpp '#define HEADER(f) <race/f.h>' '#include HEADER(game_state)'; }
continued_line() { put "$1" race/world_step.cpp '#include \' '"presentation/hud.h"'; }
continued_hash() { put "$1" race/world_step.cpp '#\' 'include "presentation/hud.h"'; }
digraph() { put "$1" terrain/loader.cpp '%:include "race/game_state.h"'; }
inl_file() {
  put "$1" terrain/ground.inl '#include "race/game_state.h"'
  put "$1" terrain/ground.cpp '#include "terrain/ground.inl"'
}
constant_through_inl() {
  put "$1" terrain/particle_limits.inl '#include "race/race_limits.h"'
  put "$1" terrain/particles.cpp '#include "terrain/particle_limits.inl"' 'int pool[max_riders];'
}
hpp_file() {
  put "$1" terrain/ground_shape.hpp '#include "bike/rider.h"'
  put "$1" terrain/loader.cpp '#include "ground_shape.hpp"'
}
cc_file() { put "$1" terrain/height.cc '#include "race/game_state.h"'; }
new_top_folder() { put "$1" terrain/loader.cpp '#include "physics/joint.h"'; }
file_in_new_folder() { put "$1" physics/joint.cpp '#include "physics/joint.h"'; }
file_at_root() { put "$1" config.h '#pragma once'; put "$1" terrain/loader.cpp '#include "config.h"'; }
extra_include_folder() {
  put "$1" terrain/loader.cpp '#include "world_step.h"'
  echo "terrain/loader.cpp -I$1/race" >>"$1/extra_flags"
}
symlink() { ln -s ../race "$1/terrain/race_files"; put "$1" terrain/loader.cpp '#include "terrain/race_files/world_step.h"'; }
symlinked_file() { ln -s ../race/world_step.h "$1/terrain/step.h"; put "$1" terrain/loader.cpp '#include "step.h"'; }
absolute_path() { put "$1" terrain/loader.cpp "#include \"$1/race/world_step.h\""; }
tie_with_presentation() { put "$1" race/world_step.cpp '#include "race/game_main.h"'; }
tie_beside() { put "$1" race/world_step.cpp '#include "game_main.h"'; }
tie_through_another() { put "$1" race/console_line.cpp '#include "race/console_commands.h"'; }
tie_from_below() { put "$1" terrain/loader.cpp '#include "race/console_commands.h"'; }
tie_as_high() { put "$1" presentation/menu_pages.cpp '#include "race/console_commands.h"'; }
tie_from_top() { put "$1" editor/editor.cpp '#include "race/game_main.h"'; }
frame_loop_header() { put "$1" race/world_step.cpp '#include "race/frame_loop.h"'; }
frame_loop_from_below() { put "$1" bike/wheel.cpp '#include "race/frame_loop.h"'; }
named_like_entry() { put "$1" race/game_main_menu.cpp '#include "presentation/menu.h"'; }
named_like_console() {
  put "$1" race/console_commands_help.h '#include "editor/editor.h"'
  put "$1" race/console_line.cpp '#include "race/console_commands_help.h"'
}
named_like_frame_loop() { put "$1" race/frame_loop_draw.cpp '#include "presentation/scene.h"'; }
sdl_include() { put "$1" race/world_step.cpp '#include <SDL2/SDL.h>'; }
sdl_through_platform() { put "$1" race/world_step.cpp '#include "platform/window.h"'; }
sdl_in_tool() { put "$1" tools/make_game_data.cpp '#include <SDL2/SDL_timer.h>'; }
openal_include() { put "$1" terrain/particles.cpp '#include <AL/al.h>'; }
socket_include() { put "$1" race/world_step.cpp '#include <sys/socket.h>'; }
address_include() { put "$1" race/world_step.cpp '#include <arpa/inet.h>'; }
internet_include() { put "$1" bench/world_bench.cpp '#include <netinet/in.h>'; }
thread_include() { put "$1" race/world_step.cpp '#include <thread>'; }
header_read_alone_fails() {
  put "$1" terrain/ground_inside.h '#ifndef GROUND_INSIDE' '#error read through terrain/ground.cpp only' '#endif'
  put "$1" terrain/ground.cpp '#define GROUND_INSIDE' '#include "terrain/ground_inside.h"'
}

# case | file listed | what it reads | what it shows
cases=(
  'up_from_folder|terrain/loader.cpp|race/game_state.h|a folder above'
  'spaces_around_hash|race/world_step.cpp|presentation/hud.h|spaces around the hash'
  'header_up|platform/memory.h|terrain/ground.h|a header'
  'from_own_folder|terrain/loader.cpp|race/game_state.h|a path from the file'"'"'s folder'
  'angle_brackets|terrain/loader.cpp|race/game_state.h|angle brackets'
  'root_through_dots|terrain/loader.cpp|race/game_state.h|a path from the root through ..'
  'dot_and_dots|terrain/ground.cpp|bike/rider.h|a path with . and ..'
  'game_data_program|bike/wheel.cpp|tools/seed_lines.h|the game-data program'
  'benchmarks|editor/editor.cpp|bench/bench_main.h|the benchmarks'
  'the_tests|editor/editor.cpp|tests/support/deadline.h|the tests'
  'macro_include|terrain/loader.cpp|race/game_state.h|a macro include'
  'macro_pieces|terrain/loader.cpp|race/game_state.h|a path built by a macro'
  'continued_line|race/world_step.cpp|presentation/hud.h|a backslash-continued line'
  'continued_hash|race/world_step.cpp|presentation/hud.h|a hash continued onto the next line'
  'digraph|terrain/loader.cpp|race/game_state.h|the %: digraph'
  'inl_file|terrain/ground.inl|race/game_state.h|an .inl file'
  'constant_through_inl|terrain/particle_limits.inl|race/race_limits.h|a constant through an .inl'
  'hpp_file|terrain/ground_shape.hpp|bike/rider.h|an .hpp file'
  'cc_file|terrain/height.cc|race/game_state.h|a .cc file'
  'new_top_folder|terrain/loader.cpp|physics/joint.h|a new top folder'
  'file_in_new_folder|physics/joint.cpp|physics/joint.cpp|a compiled file in a new top folder'
  'file_at_root|terrain/loader.cpp|config.h|a header at the root'
  'extra_include_folder|terrain/loader.cpp|race/world_step.h|an extra -I'
  'symlink|terrain/loader.cpp|race/world_step.h|a symlinked folder'
  'symlinked_file|terrain/loader.cpp|race/world_step.h|a symlinked file'
  'absolute_path|terrain/loader.cpp|race/world_step.h|an absolute path'
  'tie_with_presentation|race/world_step.cpp|race/game_main.h|a tie header that includes presentation'
  'tie_beside|race/world_step.cpp|race/game_main.h|that tie header beside the file'
  'tie_through_another|race/console_line.cpp|race/console_commands.h|a tie header through another'
  'tie_from_below|terrain/loader.cpp|race/console_commands.h|a tie header from below race'
  'tie_as_high|presentation/menu_pages.cpp|race/console_commands.h|a tie header from as high as it reaches'
  'tie_from_top|editor/editor.cpp|race/game_main.h|a tie header from the top folder'
  'frame_loop_header|race/world_step.cpp|race/frame_loop.h|the frame loop'"'"'s own header'
  'frame_loop_from_below|bike/wheel.cpp|race/frame_loop.h|the frame loop'"'"'s header from below'
  'named_like_entry|race/game_main_menu.cpp|presentation/menu.h|a new file named like the entry'
  'named_like_console|race/console_commands_help.h|editor/editor.h|a new file named like the console'
  'named_like_frame_loop|race/frame_loop_draw.cpp|presentation/scene.h|a new file named like the frame loop'
  'sdl_include|race/world_step.cpp|/.*SDL.*|SDL outside platform'
  'sdl_through_platform|race/world_step.cpp|/.*SDL.*|SDL through a platform header'
  'sdl_in_tool|tools/make_game_data.cpp|/.*SDL.*|SDL in the game-data program'
  'openal_include|terrain/particles.cpp|/.*/AL/al\.h|OpenAL outside platform'
  'socket_include|race/world_step.cpp|/.*/sys/socket\.h|a socket header outside platform'
  'address_include|race/world_step.cpp|/.*/arpa/inet\.h|an address header outside platform'
  'internet_include|bench/world_bench.cpp|/.*/netinet/in\.h|an internet header in a benchmark'
  'thread_include|race/world_step.cpp|/.*/thread|<thread> outside platform'
  'header_read_alone_fails|terrain/ground_inside.h|cannot list|a header the compiler cannot read alone'
)
# One case in a tree of its own; its verdict goes to verdict.<i>, "" when it holds.
run_case() { # index
  local i=$1 make file read what tree out
  IFS='|' read -r make file read what <<<"${cases[$i]}"
  tree=$scratch/case$i out=$scratch/out$i.txt
  cp -r "$base" "$tree"
  "$make" "$tree"
  write_database "$tree"
  if bash "$tree/.ci/include_layers.sh" "$tree/build" >"$out" 2>&1; then
    echo "$what ($make) passes"
  elif ! grep -q "platform: 1 " "$out"; then
    echo "$what ($make) not counted 1"
  elif ! grep -q "^$file: $read" "$out"; then
    echo "$what ($make) not listed as $file: $read"
  fi >"$scratch/verdict$i"
}
for i in "${!cases[@]}"; do
  [ "$(jobs -r | wc -l)" -lt 4 ] || wait -n
  run_case "$i" &
done
wait
checks=2
for i in "${!cases[@]}"; do
  checks=$((checks + 1))
  if [ -s "$scratch/verdict$i" ]; then
    cp "$scratch/out$i.txt" "$scratch/out.txt"
    fail "$(cat "$scratch/verdict$i")"
  fi
done

tree=$scratch/allowed
cp -r "$base" "$tree"
put "$tree" terrain/loader.cpp '#include "race/game_state.h"' '#include <bike/rider.h>'
put "$tree" bike/wheel.cpp '#include "tools/seed_lines.h"'
write_database "$tree"
checks=$((checks + 1))
bash "$tree/.ci/include_layers.sh" "$tree/build" 3 >"$scratch/out.txt" 2>&1 || fail "the allowance of 3 fails"
checks=$((checks + 1))
if bash "$tree/.ci/include_layers.sh" "$tree/build" 2 >"$scratch/out.txt" 2>&1; then
  fail "3 upward includes pass an allowance of 2"
fi
checks=$((checks + 1))
if bash "$base/.ci/include_layers.sh" "$scratch/nowhere" >"$scratch/out.txt" 2>&1; then
  fail "a build folder without a compile database passes"
fi

[ "$failed" -eq 0 ] || { echo "include_layers.sh: $failed of $checks checks failed"; exit 1; }
echo "include_layers.sh: $checks checks passed"
