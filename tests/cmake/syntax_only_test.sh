#!/usr/bin/env bash
# The syntax-check launcher skips a source only while every file it read is
# unchanged: a changed header is checked again and its error fails the step,
# and ninja always finds a dependency file.
#   syntax_only_test.sh <launcher> <compiler>
set -euo pipefail
launcher="$1"
compiler="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The compiler as the launcher sees it, counting its runs.
cat >count.sh <<SCRIPT
#!/usr/bin/env bash
echo run >>"$work/runs"
exec "$compiler" "\$@"
SCRIPT
chmod +x count.sh
: >runs
printf '#include "part.h"\nint whole() { return part(); }\n' >main.cpp
printf 'inline int part() { return 1; }\n' >part.h
good_header=$(cat part.h)

fail() {
  echo "syntax_only_test: $1" >&2
  exit 1
}
check() {
  rm -f main.o main.o.d
  TAVRO_SYNTAX_ONLY=1 TAVRO_SYNTAX_CACHE="$work/cache" "$launcher" "$work/count.sh" \
    -std=c++20 -MD -MT main.o -MF main.o.d -c "$work/main.cpp" -o main.o
}
runs() { wc -l <runs; }
expect() {  # <what> <runs expected>
  [ "$(runs)" = "$2" ] || fail "$1: the compiler ran $(runs) times, not $2"
  [ -e main.o ] || fail "$1: no object stands for the source"
  grep -q part.h main.o.d || fail "$1: the dependency file does not name the header"
}

check
expect "first check" 1
check
expect "unchanged source" 1

printf 'inline int part() { return undeclared; }\n' >part.h
if check 2>/dev/null; then
  fail "a header with an error passed"
fi
[ "$(runs)" = 2 ] || fail "the changed header was not checked"

echo "$good_header" >part.h
check
expect "header restored" 2

printf '// a comment\n' >>part.h
check
expect "header edited" 3

# Without a dependency file the source is checked every time.
TAVRO_SYNTAX_ONLY=1 TAVRO_SYNTAX_CACHE="$work/cache" "$launcher" "$work/count.sh" \
  -std=c++20 -c "$work/main.cpp" -o other.o
if [ "$(runs)" != 4 ] || [ ! -e other.o ]; then
  fail "a source without a dependency file"
fi
echo "syntax_only_test: passed"
