#!/usr/bin/env bash
# Runs link_layers.sh on small libraries of its own: inline functions, templates, a class with
# virtual functions, a static local and the standard library's usual headers pass, in any folder;
# each spelling of a weak declaration or definition fails in any folder, and a call to SDL,
# OpenAL, the sockets or std::thread, declared by hand or by a header, fails outside platform/
# and passes inside it. A failing link program fails too.
# Usage: link_layers_rules.sh SHARED_LIBRARY... (SDL's and OpenAL's, as the build links them).
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/link_layers.sh"
[ $# -ge 1 ] || { echo "usage: $0 SHARED_LIBRARY..." >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A library of the one file given, with a plain file beside it.
library() { # name, lines...
  local name=$1; shift
  mkdir -p "$scratch/$name"
  printf '%s\n' "$@" >"$scratch/$name/added.cpp"
  printf '%s\n' '#include <string>' 'std::string plain_name(int n) { return std::to_string(n); }' \
    >"$scratch/$name/plain.cpp"
  (cd "$scratch/$name" && g++ -std=c++20 -O2 -c added.cpp plain.cpp && ar rcs lib.a added.o plain.o)
}

failed=0 checks=0
check() { # name, folder, expected verdict (pass|fail), what it shows
  checks=$((checks + 1))
  if bash "$script" "$2" "$scratch/$1/lib.a" - "${shared[@]}" >"$scratch/out.txt" 2>&1; then
    verdict=pass
  else
    verdict=fail
  fi
  if [ "$verdict" != "$3" ]; then
    cat "$scratch/out.txt"
    echo "FAIL: $4 ($1 in $2/) should $3"
    failed=$((failed + 1))
  fi
}
shared=("$@")

library usual '#include <functional>' '#include <memory>' '#include <mutex>' '#include <vector>' \
  'inline int twice(int x) { return 2 * x; }' 'template <class T> T next(T x) { return x + 1; }' \
  'struct shape { virtual ~shape() = default; virtual int sides() const { return 0; } };' \
  'struct square : shape { int sides() const override { return 4; } };' \
  'struct counter { static inline int made = 0; };' 'std::mutex guard;' \
  'int use(int x) { static std::vector<int> seen; std::lock_guard<std::mutex> hold(guard);' \
  '  seen.push_back(x); auto s = std::make_shared<square>(); std::function<int(int)> f = next<int>;' \
  '  return twice(x) + f(x) + s->sides() + counter::made++; }'
library weak_attribute 'void draw_editor() __attribute__((weak));' \
  'void redraw() { if (draw_editor) draw_editor(); }'
library weak_standard 'extern "C" [[gnu::weak]] void draw_menu();' \
  'void redraw() { if (draw_menu) draw_menu(); }'
library weak_pragma 'void show_hud();' '#pragma weak show_hud' \
  'void redraw() { if (show_hud) show_hud(); }'
library weak_macro '#define MAYBE __attribute__((__weak__))' 'MAYBE void menu_step();' \
  'void step() { if (menu_step) menu_step(); }'
library weak_definition '__attribute__((weak)) int lap_limit() { return 5; }' \
  'int laps() { return lap_limit(); }'
library weak_alias 'extern "C" int real_limit() { return 5; }' \
  'extern "C" int lap_limit() __attribute__((weak, alias("real_limit")));'
library sdl_by_hand 'extern "C" int SDL_ShowCursor(int);' 'int hide() { return SDL_ShowCursor(0); }'
library sdl_by_header '#include <SDL2/SDL.h>' 'unsigned now() { return SDL_GetTicks(); }'
library openal_by_hand 'extern "C" void alSourcePlay(unsigned);' 'void play(unsigned s) { alSourcePlay(s); }'
library socket_by_hand 'extern "C" int socket(int, int, int);' 'int open_peer() { return socket(2, 2, 0); }'
library socket_by_header '#include <sys/socket.h>' '#include <netinet/in.h>' \
  'long send_to(int s, const void* p, unsigned long n, const sockaddr_in* to) {' \
  '  return sendto(s, p, n, 0, (const sockaddr*)to, sizeof *to); }'
library thread_use '#include <thread>' 'void run(void (*f)()) { std::thread worker(f); worker.join(); }'

for folder in platform race editor; do
  check usual "$folder" pass "the usual C++"
  for weak in weak_attribute weak_standard weak_pragma weak_macro weak_definition weak_alias; do
    check "$weak" "$folder" fail "a weak symbol"
  done
done
for call in sdl_by_hand sdl_by_header openal_by_hand socket_by_hand socket_by_header thread_use; do
  check "$call" platform pass "a platform call in platform"
  check "$call" race fail "a platform call outside platform"
  check "$call" terrain fail "a platform call outside platform"
done

mkdir -p "$scratch/program"
printf '%s\n' '#!/bin/sh' 'exit 3' >"$scratch/program/failing"
chmod +x "$scratch/program/failing"
checks=$((checks + 1))
if bash "$script" race "$scratch/usual/lib.a" "$scratch/program/failing" "${shared[@]}" \
  >"$scratch/out.txt" 2>&1; then
  echo "FAIL: a failing link program passes"
  failed=$((failed + 1))
fi

[ "$failed" -eq 0 ] || { echo "link_layers.sh: $failed of $checks checks failed"; exit 1; }
echo "link_layers.sh: $checks checks passed"
