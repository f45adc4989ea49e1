#!/usr/bin/env bash
# A folder's link check, on the object code: runs the folder's link program (its whole library
# linked with the libraries below only, so a reference up the order has already failed the
# build), then reads the library's symbols. A weak symbol counts unless it is in a COMDAT group,
# as inline functions and templates are: a weak reference links with nothing behind it and a weak
# definition gives way to one from anywhere, both ways round the order. Outside platform/, a
# reference to what the shared libraries given define (SDL, OpenAL), to the socket calls or to
# std::thread counts too, however it was declared.
# Usage: link_layers.sh FOLDER LIBRARY PROGRAM|- [SHARED_LIBRARY...]. Prints each finding; fails
# on any.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 FOLDER LIBRARY PROGRAM|- [SHARED_LIBRARY...]" >&2; exit 2; }
folder=$1 library=$2 program=$3
shift 3
if [ "$program" != - ]; then
  "$program" || { echo "$program failed"; exit 1; }
fi

found=$(readelf -gsW "$library" | awk '
  /^File: / { member = $2; delete grouped; next }
  /^ *\[ *[0-9]+\] / { i = $0; sub(/^ *\[ */, "", i); sub(/\].*/, "", i); grouped[i] = 1; next }
  $1 ~ /^[0-9]+:$/ && $5 == "WEAK" {
    if ($7 == "UND") print member ": " $8 " (a weak reference)"
    else if (!($7 in grouped)) print member ": " $8 " (a weak definition)"
  }')

if [ "$folder" != platform ]; then
  found+=$'\n'$( (for shared in "$@"; do nm -D --defined-only --format=posix "$shared" |
    awk '{ print "shared " $1 }'; done
    nm -A -u --format=posix "$library" 2>/dev/null) | awk -v folder="$folder" '
    $1 == "shared" { defined[$2] = 1; next }
    {
      member = $1; sub(/:$/, "", member); sub(/\[/, "(", member); sub(/\]$/, ")", member)
      symbol = $2
      if (symbol in defined) why = "a call past the platform"
      else if (symbol ~ /^(socket|socketpair|bind|connect|listen|accept4?|send|sendto|sendm?msg|recv|recvfrom|recvm?msg|[gs]etsockopt|getsockname|getpeername|shutdown|getaddrinfo|freeaddrinfo|getnameinfo|gethostbyname|gethostbyaddr|inet_(pton|ntop|addr|aton|ntoa))$/)
        why = "a socket call outside platform"
      else if (symbol ~ /^_ZNSt6thread/) why = "std::thread outside platform"
      else next
      print member ": " symbol " (" why ")"
    }')
fi

found=$(printf '%s\n' "$found" | grep . | c++filt | LC_ALL=C sort -u || true)
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  echo "$library: symbols against the layers: $(printf '%s\n' "$found" | wc -l)"
  exit 1
fi
echo "$library: no weak symbol, nothing past the platform"
