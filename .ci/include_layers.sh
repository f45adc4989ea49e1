#!/usr/bin/env bash
# Counts the #include lines that point from a folder to one above it in the order
# platform < resources < terrain < bike < race < presentation < editor < tools, bench, tests.
# A path counts by each place the compiler may find it: beside the including file ("..." only)
# and at the root, "." and ".." taken out. The program's entry, its frame loop and the console
# commands (the tie files, named one by one, with the process entry that calls them) tie the top
# folders together, so their own lines are left out; any other file of the folders that includes
# a tie header fails, since the header brings the whole program with it.
# Reads the files themselves, so any copy of the tree will do. Prints each such line and the
# count; fails when the count is above the allowed one (the first argument, 0 unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
allowed=${1:-0}
order=(platform resources terrain bike race presentation editor)
ties=(race/game_main.cpp race/game_main.h race/frame_loop.cpp race/frame_loop_tick.cpp
  race/console_commands.cpp race/console_commands.h race/main.cpp)

folders=()
for f in "${order[@]}"; do [ -d "$f" ] && folders+=("$f"); done
count=$( (if [ ${#folders[@]} -gt 0 ]; then
  find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort; fi) |
  awk -v order="${order[*]}" -v ties="${ties[*]}" '
    # The path without "." and empty parts, each ".." taken with the part before it; empty
    # when it climbs out of the root.
    function normal(path,   n, part, kept, k, i, out) {
      n = split(path, part, "/"); k = 0
      for (i = 1; i <= n; i++) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == "..") { if (k == 0) return ""; k--; continue }
        kept[++k] = part[i]
      }
      out = kept[1]
      for (i = 2; i <= k; i++) out = out "/" kept[i]
      return out
    }
    function rank_of(path,   top) {
      if (path !~ /\//) return 0
      top = path; sub(/\/.*/, "", top)
      return (top in rank) ? rank[top] : 0
    }
    # One include line of file: found_rank, the highest folder it may reach, and found_tie, the
    # tie file it names ("" for none).
    function read_include(file, line,   quoted, name, dir, place, n, i, r) {
      quoted = line ~ /include[[:space:]]*"/
      name = line; sub(/^[^"<]*["<]/, "", name); sub(/[">].*/, "", name)
      dir = file; sub(/\/[^\/]*$/, "", dir)
      n = 0
      if (quoted) place[++n] = normal(dir "/" name)
      place[++n] = normal(name)
      found_rank = 0; found_tie = ""
      for (i = 1; i <= n; i++) {
        r = rank_of(place[i]); if (r > found_rank) found_rank = r
        if (place[i] in is_tie) found_tie = place[i]
      }
    }
    BEGIN {
      n = split(order, name, " ")
      for (i = 1; i <= n; i++) rank[name[i]] = i
      rank["tools"] = rank["bench"] = rank["tests"] = n + 1
      split(ties, name, " ")
      for (i in name) is_tie[name[i]] = 1
    }
    {
      file = $0; from = rank_of(file); number = 0
      while ((getline line < file) > 0) {
        number++
        if (line !~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]/) continue
        read_include(file, line)
        if (file in is_tie) continue
        lines++
        where[lines] = file ":" number ":" line; at[lines] = from
        target[lines] = found_rank; through[lines] = found_tie
      }
      close(file)
    }
    END {
      for (i = 1; i <= lines; i++) {
        up = target[i] > at[i]
        if (!up && through[i] != "") { up = 1; where[i] = where[i] " (a tie header)" }
        if (up) { print where[i] > "/dev/stderr"; count++ }
      }
      print count + 0
    }')

echo "include lines pointing up the folder order: $count (allowed $allowed)"
[ "$count" -le "$allowed" ]
