#!/usr/bin/env bash
# Prints the path of a script that runs the Node that Debian 12 ships (18),
# unpacked from Debian's own packages into BUILD/debian-node/ the first time
# (apt-get download, dpkg -x), beside the machine's own Node, which stays as it
# is. The libraries it links are Debian's too, unpacked there when they are
# not installed. Debian's Node loads two of its builtins from /usr/share/nodejs,
# which come from their packages: apt-get install node-undici node-cjs-module-lexer.
set -euo pipefail
build=${1:?usage: debian-node.sh BUILD-FOLDER}
dir=$build/debian-node
run=$dir/node
if [ ! -x "$run" ]; then
  for builtin in undici/undici-fetch.js cjs-module-lexer/lexer.js; do
    [ -f "/usr/share/nodejs/$builtin" ] || {
      echo "Debian's Node needs /usr/share/nodejs/$builtin: apt-get install node-undici node-cjs-module-lexer" >&2
      exit 1
    }
  done
  node18() { apt-cache madison nodejs | awk '$3 ~ /^18\./ { print $3; exit }'; }
  version=$(node18)
  # A fresh machine may not have read its package lists yet.
  if [ -z "$version" ] && [ "$(id -u)" = 0 ]; then
    apt-get update -q >/dev/null
    version=$(node18)
  fi
  [ -n "$version" ] || { echo "apt knows no Node 18 of Debian's (is this Debian 12?)" >&2; exit 1; }
  debs=$(mktemp -d)
  trap 'rm -rf "$debs"' EXIT
  packages=("nodejs=$version" "libnode108=$version")
  for library in libuv1 libc-ares2 libnghttp2-14 libicu72 libssl3 libbrotli1; do
    dpkg -s "$library" >/dev/null 2>&1 || packages+=("$library")
  done
  (cd "$debs" && apt-get download -q "${packages[@]}" >/dev/null 2>&1) ||
    (cd "$debs" && apt-get download "${packages[@]}")
  rm -rf "$dir"
  mkdir -p "$dir"
  for deb in "$debs"/*.deb; do dpkg -x "$deb" "$dir"; done
  libraries=$(cd "$dir" && echo "$PWD"/usr/lib/*-linux-gnu)
  printf '#!/bin/sh\nLD_LIBRARY_PATH=%s${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} exec %s/usr/bin/node "$@"\n' \
    "$libraries" "$(cd "$dir" && pwd)" > "$run"
  chmod +x "$run"
fi
echo "$run"
