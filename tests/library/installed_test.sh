#!/bin/sh
# Installs the library into a scratch prefix the way a user does, builds a
# small C program against it with pkg-config alone, and checks that it writes
# what the polldeck program writes for the shipped examples.
#   installed_test.sh BUILD_DIR SOURCE_DIR POLLDECK C_COMPILER
set -eu
build=$1
source=$2
polldeck=$3
cc=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

# The two library packages' parts: nothing of the program is needed.
cmake --install "$build" --prefix "$prefix" --component libpolldeck1 >/dev/null
cmake --install "$build" --prefix "$prefix" --component libpolldeck-dev >/dev/null
[ ! -e "$prefix/bin" ] || { echo "the library's parts hold programs"; exit 1; }

pc=$(find "$prefix" -name polldeck.pc)
[ -n "$pc" ] || { echo "no polldeck.pc installed"; exit 1; }
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir polldeck)
[ -e "$libdir/libpolldeck.so.1" ] || { echo "no libpolldeck.so.1 in $libdir"; exit 1; }
# The header is plain C: the program is built as strict C99, warnings as errors.
# shellcheck disable=SC2046
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror -o "$scratch/client" "$source/tests/library/client.c" \
  $(pkg-config --cflags --libs polldeck)
LD_LIBRARY_PATH=$libdir
export LD_LIBRARY_PATH
# The program found the installed library, not the one in the build folder.
ldd "$scratch/client" | grep -q "$libdir/libpolldeck.so.1" ||
  { echo "the client does not use the installed library:"; ldd "$scratch/client"; exit 1; }

# It shows the functions of its header and nothing else, each one in the
# package's symbols file.
nm -D --defined-only "$libdir/libpolldeck.so.1" | awk '{ print $3 }' | sed 's/@@*.*//' |
  grep -v '^LIBPOLLDECK_1$' | sort >"$scratch/exported"
grep '^POLLDECK_API' -A1 "$prefix/include/polldeck.h" | grep -o 'polldeck_[a-z_]*(' | tr -d '(' |
  sort >"$scratch/declared"
grep '^ polldeck_' "$source/cmake/libpolldeck1.symbols" | sed 's/^ //; s/@.*//' | sort >"$scratch/listed"
for list in declared listed; do
  cmp -s "$scratch/exported" "$scratch/$list" ||
    { echo "exported symbols differ from the $list ones:"; diff "$scratch/exported" "$scratch/$list"; exit 1; }
done

folder=$source/questionnaires/
examples=$source/examples
failures=0
same() {
  tr -d '\r' <"$scratch/expected" >"$scratch/expected.lf"
  if ! cmp -s "$scratch/expected.lf" "$scratch/got"; then
    echo "differs from the program: $*"
    diff "$scratch/expected.lf" "$scratch/got" | head -20
    failures=$((failures + 1))
  fi
}
for message in message.txt old-message.txt echo-area.txt; do
  for style in ANSI NOANSI MAIL; do
    "$polldeck" READ "$folder" "$examples/$message" "$scratch/expected" "$style"
    "$scratch/client" read "$folder" "$examples/$message" "$style" >"$scratch/got"
    same READ "$message" "$style"
  done
done
for style in ANSI NOANSI MAIL HTML CSV; do
  "$polldeck" POLL "$folder" "$scratch/expected" "$style" \
    "$examples/message.txt" "$examples/old-message.txt" "$examples/echo-area.txt"
  "$scratch/client" poll "$folder" "$style" \
    "$examples/message.txt" "$examples/old-message.txt" "$examples/echo-area.txt" >"$scratch/got"
  same POLL "$style"
done

# A message without a datastring: the program's message, and no report.
printf 'Nothing to see here.\r\n' >"$scratch/plain.txt"
if "$scratch/client" read "$folder" "$scratch/plain.txt" NOANSI >"$scratch/got" 2>"$scratch/err"; then
  echo "a message without a datastring was read"
  failures=$((failures + 1))
fi
grep -q "No Polldeck datastring was found!" "$scratch/err" ||
  { echo "not the program's message: $(cat "$scratch/err")"; failures=$((failures + 1)); }

# With the program's parts installed too, the library finds their modules in
# <libdir>/polldeck/ beside it, wherever the prefix: mail and compressed
# files read as the program reads them.
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null
[ -e "$libdir/polldeck/polldeck-mail.so" ] || { echo "no mail module in $libdir/polldeck"; exit 1; }
gzip -c "$examples/mail.eml" >"$scratch/mail.eml.gz"
for message in "$examples/mail.eml" "$scratch/mail.eml.gz"; do
  "$polldeck" READ "$folder" "$message" "$scratch/expected" NOANSI
  "$scratch/client" read "$folder" "$message" NOANSI >"$scratch/got"
  same READ "$message" installed
done

[ "$failures" -eq 0 ]
