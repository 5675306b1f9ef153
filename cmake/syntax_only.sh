#!/usr/bin/env bash
# A compiler launcher for a build that only shows whether the compiler accepts
# the sources. With TAVRO_SYNTAX_ONLY=1 each object's source goes through the
# compiler's front end alone (-fsyntax-only: preprocessing, parsing, template
# instantiation and every front-end diagnostic, but no code generated) and an
# empty file stands for the object, so that ninja still knows what is up to
# date; precompiled headers are made as usual, since the sources read them.
# Without it the compiler runs as given: that is how such a build first makes
# the programs that write its generated sources.
#
# A source the front end accepted is remembered by the hash of its
# preprocessed text and of the command (with the checkout's folder left out,
# so that a fresh clone finds it too) as an empty file in TAVRO_SYNTAX_CACHE
# (default ~/.cache/tavrolan-syntax; empty turns it off): preprocessing costs a
# fraction of the check, which is then skipped.
#   syntax_only.sh <compiler> <arguments>...
set -euo pipefail

if [ "${TAVRO_SYNTAX_ONLY:-0}" != 1 ]; then
  exec "$@"
fi
args=("$@")
output=""
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [ "${args[i]}" = -o ]; then
    output="${args[i + 1]}"
  fi
done
case "$output" in
  "" | *.pch | *.gch)
    exec "$@"
    ;;
esac

cache="${TAVRO_SYNTAX_CACHE-${XDG_CACHE_HOME:-$HOME/.cache}/tavrolan-syntax}"
if [ -z "$cache" ]; then
  "$@" -fsyntax-only
  : >"$output"
  exit 0
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
# Hashed: the command and the source preprocessed without the precompiled
# header, whose headers are then read as text (and so hashed too), and without
# the object's name (g++ takes only one output). The dependency file is
# written by this step, so ninja learns the headers even when the check itself
# is skipped.
preprocess=()
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    -Xclang)
      if [ "${args[i + 1]:-}" = -include-pch ]; then
        i=$((i + 3))
        continue
      fi
      ;;
    -o)
      i=$((i + 1))
      continue
      ;;
    -c)
      continue
      ;;
  esac
  preprocess+=("${args[i]}")
done
key=$({
  printf '%s\n' "${args[@]//"$root"/@}"
  "${preprocess[@]}" -E -P -fmacro-prefix-map="$root"=@ -o - | sed "s|$root|@|g"
} | sha256sum)
stamp="$cache/${key%% *}"
if [ ! -e "$stamp" ]; then
  "$@" -fsyntax-only
  mkdir -p "$cache"
  : >"$stamp"
else
  touch "$stamp"
fi
: >"$output"
