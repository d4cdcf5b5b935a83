#!/usr/bin/env bash
# The page's tests in headless Chromium, against the native program. They need
# the page (cmake --workflow --preset web), the native program
# (cmake --workflow --preset test) and Chromium (Debian: apt-get install
# chromium); the test packages come from npm ci. Screenshots go to
# build-web/screenshots/; the size of the page and the time it takes to decode
# a 1 MiB message are printed.
set -euo pipefail
cd "$(dirname "$0")"
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
exec node --test --test-concurrency=1 --test-reporter=spec test/page.test.mjs test/usable.test.mjs test/mail.test.mjs test/files.test.mjs
