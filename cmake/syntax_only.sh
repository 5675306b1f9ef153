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
# A source the front end accepted is remembered in TAVRO_SYNTAX_CACHE (default
# ~/.cache/tavrolan-syntax; empty turns it off), so that an unchanged source
# is not checked again, even from a fresh clone: by its command (with the
# checkout's folder left out), the compiler, and the text of every file its
# dependency file names. The first check of a command runs the front end at
# once and records that dependency file; a later one hashes the files it names
# (a fraction of preprocessing them) and skips the check when all are as
# before, writing the recorded dependency file for ninja. g++ leaves a
# precompiled header's own headers out of its dependency file; those are
# system headers, so the package database's date stands for them.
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
depfile=""
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [ "${args[i]}" = -MF ]; then
    depfile="${args[i + 1]}"
  fi
done
if [ -z "$depfile" ]; then
  "$@" -fsyntax-only
  : >"$output"
  exit 0
fi

compiler="$1"
if [ "$(basename "$compiler")" = ccache ] && [ $# -gt 1 ]; then
  compiler="$2"
fi
command_key=$({
  printf '%s\n' "${args[@]//"$root"/@}"
  stat -L -c '%s %Y' "$(command -v "$compiler")" 2>/dev/null || true
  stat -c '%Y' /var/lib/dpkg/status 2>/dev/null || true
} | sha256sum)
command_key="${command_key%% *}"
recorded="$cache/deps/$command_key"

# The files a dependency file names, one per line (make's syntax: a target,
# a colon, then names separated by blanks and escaped line ends).
dependencies() {
  sed -e 's/\\$//' -e '1s/^[^:]*:[[:space:]]*//' "$1" | tr -s ' \t' '\n' | sed '/^$/d'
}
# The key of the files named by a dependency file as they are now; fails when
# one of them cannot be read.
content_key() {
  local files key
  mapfile -t files < <(dependencies "$1")
  [ "${#files[@]}" -gt 0 ] || return 1
  key=$({
    echo "$command_key"
    sha256sum -- "${files[@]}" | sed "s|$root|@|g"
  } | sha256sum) || return 1
  echo "${key%% *}"
}

if [ -f "$recorded" ]; then
  sed "s|@ROOT@|$root|g" "$recorded" >"$depfile.recorded"
  if key=$(content_key "$depfile.recorded" 2>/dev/null) && [ -e "$cache/$key" ]; then
    mv -f "$depfile.recorded" "$depfile"
    touch "$cache/$key"
    : >"$output"
    exit 0
  fi
  rm -f "$depfile.recorded"
fi

"$@" -fsyntax-only
# A name with a blank in it would be split wrongly: such a source is checked
# every time instead.
if ! grep -q '\\ ' "$depfile" && key=$(content_key "$depfile" 2>/dev/null); then
  mkdir -p "$cache/deps"
  sed "s|$root|@ROOT@|g" "$depfile" >"$recorded.$$"
  mv -f "$recorded.$$" "$recorded"
  : >"$cache/$key"
fi
: >"$output"
