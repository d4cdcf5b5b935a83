#!/bin/sh
# The faces table for the library: the C client built against the library in
# the build folder, once with the modules beside it and once as a copy alone
# in a folder of its own, which must refuse what it needs a module for; more
# faces given after these (tests/faces/web.sh gives the web faces) get columns
# of their own.
#   library.sh BUILD_DIR SOURCE_DIR POLLDECK C_COMPILER [FACE...]
set -eu
build=$(realpath "$1")
source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$4" -std=c99 -Wall -Wextra -Werror -o "$scratch/client" "$source/tests/library/client.c" \
  -I"$source/src/lib" -L"$build" -lpolldeck
mkdir "$scratch/alone"
cp "$build/libpolldeck.so.1" "$scratch/alone/"
polldeck=$3
shift 4
bash "$source/tests/faces/run" "$polldeck" "$source/questionnaires" \
  "library=env LD_LIBRARY_PATH=$build $scratch/client" \
  "library-alone=env LD_LIBRARY_PATH=$scratch/alone $scratch/client" "$@"
