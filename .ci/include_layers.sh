#!/usr/bin/env bash
# Counts the #include lines that point from a folder to one above it in the order
# platform < resources < terrain < bike < race < presentation < editor. Only the program's
# entry, its frame loop and the console commands tie the top folders together, so they are
# left out. Prints each such line and the count; fails when the count is above the allowed
# one (the first argument, 0 unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
allowed=${1:-0}
order=(platform resources terrain bike race presentation editor)
rank() {
  local i
  for i in "${!order[@]}"; do
    [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}
declare -A ranks
for f in "${order[@]}"; do ranks[$f]=$(rank "$f"); done

count=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  rest=${rest#*:}
  case "$file" in
    race/game_main*|race/frame_loop.cpp|race/frame_loop_tick.cpp|race/console_commands*) continue ;;
  esac
  target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' <<<"$rest")
  [ -n "$target" ] && [ -n "${ranks[$target]:-}" ] || continue
  from=${file%%/*}
  if [ "${ranks[$target]}" -gt "${ranks[$from]}" ]; then
    echo "$hit"
    count=$((count + 1))
  fi
done < <(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- "${order[@]/%//}")

echo "include lines pointing up the folder order: $count (allowed $allowed)"
[ "$count" -le "$allowed" ]
