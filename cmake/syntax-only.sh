#!/bin/sh
# The compiler and linker of scripts/dev check-alone: each source is only checked
# (-fsyntax-only, about half the time of making its code), an empty file standing in for
# its object and for what links them; the precompiled headers the sources read are made
# as usual.
out=""
prev=""
compile=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out="$arg"
  [ "$arg" = "-c" ] && compile=1
  prev="$arg"
done
case "$out" in
  *.gch) exec "$@" ;;
esac
if [ -n "$compile" ]; then
  "$@" -fsyntax-only && : >"$out"
else
  : >"$out"
fi
