#!/bin/sh
# The faces table for the library: the C client built against the library in
# the build folder, once with the modules beside it and once as a copy alone
# in a folder of its own, which must refuse what it needs a module for.
#   library.sh BUILD_DIR SOURCE_DIR POLLDECK C_COMPILER
set -eu
build=$(realpath "$1")
source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$4" -std=c99 -Wall -Wextra -Werror -o "$scratch/client" "$source/tests/library/client.c" \
  -I"$source/src/lib" -L"$build" -lpolldeck
mkdir "$scratch/alone"
cp "$build/libpolldeck.so.1" "$scratch/alone/"
bash "$source/tests/faces/run" "$3" "$source/questionnaires" \
  "library=env LD_LIBRARY_PATH=$build $scratch/client" \
  "library-alone=env LD_LIBRARY_PATH=$scratch/alone $scratch/client"
