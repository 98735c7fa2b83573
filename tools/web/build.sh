#!/usr/bin/env bash
# Builds the game's web page: the libraries (once, cached; see build-deps.sh), then the game with
# Emscripten in WEB_BUILD, preloading the asset package of the native build NATIVE_BUILD (which
# must be built). Prints the page's folder as its last line.
#   tools/web/build.sh NATIVE_BUILD WEB_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
native=$(cd "$1" && pwd)
web=$2
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

start=$SECONDS
prefix=$("$here/build-deps.sh" | tail -1)
echo "web: libraries ready in $((SECONDS - start)) s ($prefix)" >&2
start=$SECONDS
emcmake cmake -S "$source_dir" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWUGO_WEB_DEPS="$prefix" \
  -DWUGO_NATIVE_BUILD="$native" -DWUGO_LOADER_THREAD=OFF -DWUGO_FONTCONFIG=OFF >&2
cmake --build "$web" -j "${WUGO_WEB_JOBS:-4}" >&2
echo "web: game built in $((SECONDS - start)) s" >&2
echo "$(cd "$web/page" && pwd)"
