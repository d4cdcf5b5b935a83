#!/usr/bin/env bash
# The whole faces table: the library's columns (tests/faces/library.sh) and
# the web faces', the npm package in Node, the page in Chromium (Read and
# Poll, driven as a user would) and the extension on a page showing the
# message, beside the program's answers (tests/faces/run). Needs the web
# build (cmake --workflow --preset web), the native build (cmake --workflow
# --preset test), Chromium and web/node_modules (npm ci).
#   web.sh [WEB_BUILD_DIR [BUILD_DIR]]
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$source/build-web}")
native=$(realpath "${2:-$source/build}")
polldeck=$native/polldeck
for needed in "$build/npm/polldeck/polldeck.js" "$build/page/polldeck.html" "$build/extension/manifest.json" \
  "$polldeck" "$source/web/node_modules/puppeteer-core"; do
  [ -e "$needed" ] || { echo "$needed is missing: see the head of $0"; exit 1; }
done

# One Chromium for every cell, ended when the table is done.
scratch=$(mktemp -d)
node "$source/tests/faces/browser.mjs" "$build/extension" >"$scratch/browser" 2>"$scratch/browser.err" &
browser=$!
trap 'kill "$browser" 2>/dev/null; wait "$browser" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 600); do
  [ -s "$scratch/browser" ] || ! kill -0 "$browser" 2>/dev/null && break
  sleep 0.1
done
[ -s "$scratch/browser" ] || { echo "Chromium did not start:"; cat "$scratch/browser.err"; exit 1; }

POLLDECK_BROWSER=$(cat "$scratch/browser") POLLDECK_NPM=$build/npm/polldeck POLLDECK_WEB_BUILD=$build \
  POLLDECK_PAGE=$build/page/polldeck.html \
  sh "$source/tests/faces/library.sh" "$native" "$source" "$polldeck" "${CC:-cc}" \
  "npm=node $source/web/npm/face.mjs" \
  "page=node $source/tests/faces/page.mjs" \
  "extension:pairs=node $source/tests/faces/extension.mjs"
