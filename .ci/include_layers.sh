#!/usr/bin/env bash
# Counts the #include lines that point from a folder to one above it in the order
# platform < resources < terrain < bike < race < presentation < editor. The program's entry,
# its frame loop and the console commands tie the top folders together, so they are left out.
# Prints each such line and the count; fails when the count is above the allowed one (the first
# argument, 0 unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
allowed=${1:-0}
folders=(platform resources terrain bike race presentation editor)

count=$(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' -- "${folders[@]/%//}" |
  awk -v order="${folders[*]}" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    {
      file = $0; sub(/:.*/, "", file)
      if (file ~ /^race\/(game_main[^\/]*|frame_loop\.cpp|frame_loop_tick\.cpp|console_commands[^\/]*)$/)
        next
      target = $0; sub(/^[^"]*"/, "", target); sub(/\/.*/, "", target)
      from = file; sub(/\/.*/, "", from)
      if ((target in rank) && rank[target] > rank[from]) { print > "/dev/stderr"; up++ }
    }
    END { print up + 0 }')

echo "include lines pointing up the folder order: $count (allowed $allowed)"
[ "$count" -le "$allowed" ]
