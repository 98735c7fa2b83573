#!/usr/bin/env bash
# The browser test: builds the web page beside the native build NATIVE_BUILD (in NATIVE_BUILD/web)
# and plays it in headless Chromium (play.js). Exits with 77, saying what is missing, on a machine
# without Emscripten, Chromium or Node.js: ./dev test installs them.
#   tests/web/run.sh NATIVE_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native=$(cd "$1" && pwd)
missing=()
command -v emcc >/dev/null || missing+=("emcc (Debian package emscripten)")
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || missing+=("chromium")
command -v node >/dev/null && command -v npm >/dev/null || missing+=("node and npm")
if [ ${#missing[@]} -gt 0 ]; then
  echo "web test NOT RUN: missing ${missing[*]}; ./dev test installs them" >&2
  exit 77
fi

page=$("$here/../../tools/web/build.sh" "$native" "$native/web" | tail -1)
for f in index.html index.js index.wasm index.data; do
  printf 'web: %-10s %8d KB\n' "$f" $(($(stat -c %s "$page/$f") / 1024))
done

# puppeteer-core at the version the lock file pins, installed once per build folder.
modules=$native/web/test-npm
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json"; then
  mkdir -p "$modules"
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  npm ci --prefix "$modules" --no-audit --no-fund --loglevel=error
fi
NODE_MODULES=$modules/node_modules node "$here/play.js" "$page" "$native/web/test-out"
