#!/usr/bin/env bash
# Runs include_layers.sh on a small tree of its own: a downward include and the tie files' upward
# ones pass, any other upward include fails and is counted, and an allowance lets that many pass.
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/include_layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
git init -q
mkdir -p .ci platform terrain race presentation
cp "$script" .ci/
printf '#include "platform/log.h"\n' > terrain/ground.cpp
printf '#include "presentation/menu.h"\n#include "editor/editor.h"\n' > race/frame_loop.cpp
printf '#include "presentation/menu.h"\n' > race/game_main.cpp
printf '#include "presentation/menu.h"\n' > race/console_commands.cpp
git add -A
bash .ci/include_layers.sh > out.txt 2>&1 || { cat out.txt; echo "FAIL: a tree without upward includes fails"; exit 1; }
grep -q "order: 0 " out.txt || { cat out.txt; echo "FAIL: count not 0"; exit 1; }

printf '#include "race/game_state.h"\n' > terrain/loader.cpp
printf '  #  include "presentation/hud.h"\n' > race/world_step.cpp
printf '#include "terrain/ground.h"\n' > platform/memory.h
git add -A
if bash .ci/include_layers.sh > out.txt 2>&1; then
  cat out.txt; echo "FAIL: upward includes pass"; exit 1
fi
grep -q "order: 3 " out.txt || { cat out.txt; echo "FAIL: upward includes not counted 3"; exit 1; }
for line in terrain/loader.cpp:1 race/world_step.cpp:1 platform/memory.h:1; do
  grep -q "^$line:" out.txt || { cat out.txt; echo "FAIL: $line not listed"; exit 1; }
done
bash .ci/include_layers.sh 3 > out.txt 2>&1 || { cat out.txt; echo "FAIL: the allowance of 3 fails"; exit 1; }
echo "include_layers.sh: 3 checks passed"
