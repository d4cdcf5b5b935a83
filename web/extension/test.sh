#!/usr/bin/env bash
# The browser extension's tests in headless Chromium: the extension from the
# web build (cmake --workflow --preset web, build-web/extension/) loaded
# unpacked, on pages served from 127.0.0.1, its panel against the native
# program (cmake --workflow --preset test). Screenshots go to
# build-web/screenshots/; the time to mark 10,000 posts is printed.
set -euo pipefail
web=$(cd "$(dirname "$0")/.." && pwd)
[ -d "$web/node_modules/puppeteer-core" ] || (cd "$web" && npm ci --no-audit --no-fund)
cd "$web"
exec node --test --test-reporter=spec extension/test/extension.test.mjs
