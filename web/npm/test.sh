#!/usr/bin/env bash
# The npm package as a user gets it: the tarball the web build packs
# (cmake --workflow --preset web) installed into an empty project with no
# registry, its declarations checked with TypeScript, and its results compared
# with the native program's (cmake --workflow --preset test), on the machine's
# Node and on the Node that Debian 12 ships (18, see debian-node.sh). Also
# checks that publishing would ship only the files a user needs.
set -euo pipefail
web=$(cd "$(dirname "$0")/.." && pwd)
repo=$(dirname "$web")
build=${POLLDECK_WEB_BUILD:-$repo/build-web}
tarball=$build/npm/polldeck-1.20.0.tgz
[ -f "$tarball" ] || { echo "no $tarball: cmake --workflow --preset web"; exit 1; }
[ -d "$web/node_modules/typescript" ] || (cd "$web" && npm ci --no-audit --no-fund)

project=$(mktemp -d)
trap 'rm -rf "$project"' EXIT
cp "$tarball" "$project/"
cd "$project"
printf '{ "name": "polldeck-user", "private": true, "type": "module" }\n' > package.json
npm install --offline --no-audit --no-fund --silent ./polldeck-1.20.0.tgz
cp "$web/npm/test/package.test.mjs" "$web/npm/test/types.ts" .

"$web/node_modules/.bin/tsc" --noEmit --strict --target es2022 --module nodenext \
  --moduleResolution nodenext types.ts
echo "types: tsc --noEmit passed"

# What npm would publish: the files of the package's "files" field and
# package.json, README and LICENSE, which npm always adds.
listed=$(cd "$build/npm/polldeck" && npm publish --dry-run --offline --json 2>/dev/null |
         node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{
           const j=JSON.parse(s); const r=j.files?j:Object.values(j)[0];
           console.log(r.files.map(f=>f.path).sort().join(" "))})')
[ "$listed" = "LICENSE README.md core.js mail.js package.json polldeck.d.ts polldeck.js" ] ||
  { echo "npm would publish: $listed"; exit 1; }
echo "npm publish --dry-run lists: $listed"

debian_node=$("$web/npm/debian-node.sh" "$build")
for run in node "$debian_node"; do
  echo "# the package's test on Node $("$run" --version) ($run)"
  POLLDECK_REPO=$repo POLLDECK_NATIVE=${POLLDECK_NATIVE:-$repo/build/polldeck} \
    "$run" --test --test-reporter=spec package.test.mjs
done

# The faces table for the package: one fixture of each kind the program reads,
# through the package as a program using it gets them, against the program.
POLLDECK_WEB_BUILD=$build bash "$repo/tests/faces/run" "${POLLDECK_NATIVE:-$repo/build/polldeck}" \
  "$repo/questionnaires" "npm=node $web/npm/face.mjs"
