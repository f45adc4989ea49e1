#!/usr/bin/env bash
# Ranks the files the compiler itself reads, whatever the spelling that led it there: every file
# of a build's compile database (CMAKE_EXPORT_COMPILE_COMMANDS) goes through the compiler with its
# own flags and -M, and so does every header of the tree those files read, with the flags of a
# file beside it. Each file a file reads must lie in the file's folder or one below it in the order
# platform < resources < terrain < bike < race < presentation < editor < tools, bench, tests;
# a file in any other folder counts, compiled or read. The program's entry, its frame loop and the
# console commands (the tie files, named one by one, with the process entry that calls them) tie
# the top folders together, so they may read upward; any other file of the seven folders that
# reads a tie header counts, since the header brings the whole program with it. Outside platform/
# and tests/, reading an SDL, OpenAL, socket or <thread> header counts. A file is not listed for
# what it reads only through a header listed already, so each fault counts once.
# Usage: include_layers.sh BUILD_FOLDER [ALLOWED]. Prints each finding and the count; fails when
# the count is above the allowed one (0 unless given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_FOLDER [ALLOWED]" >&2; exit 2; }
build=$(cd "$1" && pwd -P)
allowed=${2:-0}
database=$build/compile_commands.json
[ -f "$database" ] || { echo "no compile database at $database: configure the build first" >&2; exit 2; }
order=(platform resources terrain bike race presentation editor)
ties=(race/game_main.cpp race/game_main.h race/frame_loop.cpp race/frame_loop.h
  race/frame_loop_tick.cpp race/console_commands.cpp race/console_commands.h race/main.cpp)
jobs=4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lists"

# One line a compiled file: file, folder to run in, and its command without output and input.
awk -v root="$root/" '
  function value(line) {
    sub(/^[^:]*:[[:space:]]*"/, "", line); sub(/"[[:space:]]*,?[[:space:]]*$/, "", line)
    gsub(/\\\\/, "\001", line); gsub(/\\"/, "\"", line); gsub(/\001/, "\\", line)
    return line
  }
  /^[[:space:]]*"directory":/ { directory = value($0) }
  /^[[:space:]]*"command":/ { command = value($0) }
  /^[[:space:]]*"file":/ { file = value($0) }
  /^[[:space:]]*}/ {
    if (file != "" && index(file, root) == 1) {
      sub(/ -c [^ ]+$/, "", command); gsub(/ -o [^ ]+/, "", command)
      gsub(/ -M[FTQ] [^ ]+/, "", command); gsub(/ -MM?D( |$)/, " ", command)
      print file "\t" directory "\t" command
    }
    file = directory = command = ""
  }' "$database" >"$work/listed"
[ -s "$work/listed" ] || { echo "no file of $root in $database" >&2; exit 2; }
cut -f1 "$work/listed" | xargs -d '\n' realpath -m -- | paste - <(cut -f2- "$work/listed") \
  >"$work/units"

# Runs the compiler with -M on lines of a table (file, folder, command, extra flags): the list of
# line n goes to lists/<table>.n.d, or the file's first error to lists/<table>.n.failed.
list_reads() { # table, line numbers...
  local table=$1 lines number file directory command extra out
  shift
  mapfile -t lines <"$table"
  for number in "$@"; do
    IFS=$'\t' read -r file directory command extra <<<"${lines[number - 1]}"
    out=$work/lists/$(basename "$table").$number
    if ! (cd "$directory" && eval "$command $extra -M -MF \"\$out.d\" \"\$file\"") \
      >/dev/null 2>"$out.err"; then
      printf '%s\t%s\n' "$file" "$(grep -m1 -i error "$out.err" || head -n1 "$out.err")" \
        >"$out.failed"
    fi
  done
}
export -f list_reads
export work

# Lists a table's files and appends "file<TAB>file it reads" to reads, every path made real.
run_table() { # table
  local count table=$1 name
  name=$(basename "$table")
  count=$(wc -l <"$table")
  [ "$count" -gt 0 ] || return 0
  seq 1 "$count" | xargs -P "$jobs" -n 16 bash -c 'list_reads "$0" "$@"' "$table"
  awk -F'\t' -v lists="$work/lists/$name" '
    {
      print $1 "\t" $1
      list = lists "." NR ".d"; text = ""
      while ((getline line < list) > 0) { sub(/\\$/, "", line); text = text " " line }
      close(list)
      # The rule'"'"'s target and the file itself come first.
      n = split(text, part, /[ \t]+/); k = 0
      for (i = 1; i <= n; i++) {
        if (part[i] == "" || ++k <= 2) continue
        print $1 "\t" (part[i] ~ /^\// ? part[i] : $2 "/" part[i])
      }
    }' "$table" >"$work/raw"
  cut -f2 "$work/raw" | LC_ALL=C sort -u >"$work/paths"
  xargs -r -d '\n' realpath -m -- <"$work/paths" | paste "$work/paths" - >"$work/real"
  awk -F'\t' -v real="$work/real" '
    BEGIN { while ((getline line < real) > 0) { split(line, f, "\t"); to[f[1]] = f[2] } }
    $1 != $2 { print to[$1] "\t" to[$2] }' "$work/raw" >>"$work/reads"
}

: >"$work/reads"
awk -F'\t' '{ print $0 "\t" }' "$work/units" >"$work/compiled"
run_table "$work/compiled"

# Each header of the tree that a compiled file reads, with the flags of a compiled file in its
# own folder, else in its top folder, else of the first that reads it.
awk -F'\t' -v root="$root/" -v build="$build/" \
  -v units="$work/units" '
  function folder(path) { sub(/\/[^\/]*$/, "", path); return path }
  function top(path) { path = substr(path, length(root) + 1); sub(/\/.*/, "", path); return path }
  BEGIN {
    while ((getline line < units) > 0) {
      split(line, f, "\t"); n++; unit[f[1]] = n; run[n] = f[2] "\t" f[3]
      if (!(folder(f[1]) in by_folder)) by_folder[folder(f[1])] = n
      if (!(top(f[1]) in by_top)) by_top[top(f[1])] = n
    }
  }
  index($2, root) == 1 && index($2, build) != 1 && !($2 in unit) && !($2 in seen) {
    seen[$2] = 1
    pick = folder($2) in by_folder ? by_folder[folder($2)] : \
      top($2) in by_top ? by_top[top($2)] : unit[$1]
    print $2 "\t" run[pick] "\t-x c++"
  }' "$work/reads" >"$work/headers"
run_table "$work/headers"

cat "$work/lists"/*.failed 2>/dev/null >"$work/failed" || true
found=$(awk -F'\t' -v root="$root/" -v order="${order[*]}" -v ties="${ties[*]}" \
  -v units="$work/units" -v failed="$work/failed" '
  function name(path) { return index(path, root) == 1 ? substr(path, length(root) + 1) : path }
  # 1 to 7 for the seven folders, 8 for tools, bench and tests, 9 for any other folder.
  function rank_of(path,   top) {
    if (path !~ /\//) return 9
    top = path; sub(/\/.*/, "", top)
    return (top in rank) ? rank[top] : 9
  }
  function system_kind(path) {
    if (path ~ /\/SDL2?\// || path ~ /\/SDL[^\/]*\.h$/) return "SDL"
    if (path ~ /\/AL\/[^\/]+$/) return "OpenAL"
    if (path ~ /\/(sys\/socket|sys\/un|arpa\/inet|netdb)\.h$/ || path ~ /\/netinet\//)
      return "a socket header"
    if (path ~ /\/c\+\+\/[0-9.]+\/thread$/) return "<thread>"
    return ""
  }
  function note(file, key, shown, why) {
    if ((file, key) in finding) return
    finding[file, key] = shown " (" why ")"; keys[file] = keys[file] SUBSEP key
  }
  BEGIN {
    n = split(order, folder, " ")
    for (i = 1; i <= n; i++) rank[folder[i]] = i
    rank["tools"] = rank["bench"] = rank["tests"] = 8
    split(ties, list, " ")
    for (i in list) is_tie[list[i]] = 1
    while ((getline line < units) > 0) { split(line, f, "\t"); compiled[name(f[1])] = 1 }
    while ((getline line < failed) > 0) {
      split(line, f, "\t"); note(name(f[1]), name(f[1]), "cannot list what it reads", f[2])
    }
  }
  {
    file = name($1); read = name($2)
    if (file == read) next
    reads[file, read] = 1; list_of[file] = list_of[file] SUBSEP read
    at = rank_of(file); top = file; sub(/\/.*/, "", top)
    if (read ~ /^\//) {
      kind = system_kind(read)
      if (kind != "" && top != "platform" && top != "tests") {
        reaches_kind[file, kind] = 1
        note(file, kind, read, kind " outside platform")
      }
      next
    }
    # A file outside the order is listed itself, when compiled.
    if (read in is_tie && at <= 7 && !(file in is_tie)) note(file, read, read, "a tie header")
    else if (at == 9) next
    else if (rank_of(read) == 9) note(file, read, read, "a folder outside the order")
    else if (rank_of(read) > at && !(file in is_tie)) note(file, read, read, "up the order")
  }
  END {
    for (file in compiled)
      if (rank_of(file) == 9) note(file, file, file, "a folder outside the order")
    for (file in keys) {
      k = split(substr(keys[file], 2), key, SUBSEP)
      m = split(substr(list_of[file], 2), reads_of, SUBSEP)
      for (i = 1; i <= k; i++) {
        # Left out when a header the file reads is listed for the same, or is itself listed
        # for this file and brings it along.
        through = 0
        for (j = 1; j <= m && !through; j++) {
          h = reads_of[j]
          if (h ~ /^\// || h == key[i]) continue
          if ((h, key[i]) in finding) through = 1
          else if ((file, h) in finding && ((h, key[i]) in reads || (h, key[i]) in reaches_kind))
            through = 1
        }
        if (!through) print file ": " finding[file, key[i]]
      }
    }
  }' "$work/reads" | LC_ALL=C sort)

[ -z "$found" ] || printf '%s\n' "$found" >&2
count=$(printf '%s' "$found" | grep -c . || true)
echo "files read against the folder order or past the platform: $count (allowed $allowed)"
[ "$count" -le "$allowed" ]
