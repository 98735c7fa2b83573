#!/usr/bin/env bash
# Builds the web build's libraries (SDL2 and its add-ons, freetype, libpng, zlib, SQLite, pugixml)
# with Emscripten from Debian's source packages, once, into a cache outside the source tree:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/wugo-web/<key>/prefix
# The key names the source versions and this script's own contents (its flags), so a change of
# either builds again beside the old one. Prints the prefix as its last line.
# The sources come through a private apt source list with a deb-src entry for this machine's
# own Debian mirror; the system's lists are left as they are.
set -euo pipefail

jobs=${WUGO_WEB_JOBS:-4}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/wugo-web
sources=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype libpng1.6 zlib sqlite3 pugixml)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

say() { echo "web deps: $*" >&2; }

# The first Debian mirror and suite of the machine's own sources (deb822 or one-line format).
mirror_line() {
  local f uri suite
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '/^URIs:/ {print $2; exit}' "$f")
    suite=$(awk '/^Suites:/ {print $2; exit}' "$f")
    if [ -n "$uri" ] && [ -n "$suite" ] && [[ $suite != *security* ]]; then
      echo "$uri $suite"
      return
    fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    read -r uri suite < <(awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                                              if ($(i+1) !~ /security/) { print $i, $(i+1); exit } }' "$f") || true
    if [ -n "${uri:-}" ]; then
      echo "$uri $suite"
      return
    fi
  done
}

apt_dir=$cache_root/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=-"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -q)
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
read -r mirror suite < <(mirror_line) || { say "no Debian mirror found in /etc/apt/sources.list(.d)"; exit 1; }
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
signed=""
[ -f "$keyring" ] && signed="[signed-by=$keyring] "
echo "deb-src ${signed}$mirror $suite main" >"$apt_dir/sources.list"
if ! apt-get "${apt_opts[@]}" update >&2; then
  ls "$apt_dir"/lists/*Sources* >/dev/null 2>&1 || { say "cannot read the source lists of $mirror"; exit 1; }
  say "apt-get update failed; using the source lists fetched before"
fi

# The versions apt would fetch now.
versions=""
for s in "${sources[@]}"; do
  v=$(apt-cache "${apt_opts[@]}" showsrc "$s" | awk '/^Version:/ {print $2}' | sort -V | tail -1)
  [ -n "$v" ] || { say "no source package $s"; exit 1; }
  versions+="$s=$v "
done
# sed reads all of emcc's output: `head -1` closes the pipe early, and emcc, killed writing its
# second line, fails the key under pipefail.
key=$( (echo "$versions"; cat "$0"; emcc --version | sed -n 1p) | sha256sum | cut -c1-16)
dir=$cache_root/$key
prefix=$dir/prefix
if [ -f "$prefix/.complete" ]; then
  say "cached in $prefix"
  echo "$prefix"
  exit 0
fi
say "building into $dir ($versions)"
# A run that stopped half way goes on from the last library it finished.
mkdir -p "$dir/src" "$dir/build" "$prefix/include" "$prefix/lib"
if [ ! -f "$dir/src/.fetched" ]; then
  (cd "$dir/src" && rm -rf ./* && apt-get "${apt_opts[@]}" source --only-source "${sources[@]}" >&2)
  touch "$dir/src/.fetched"
fi

srcdir() { find "$dir/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }
done_already() { [ -f "$dir/build/$1.done" ]; }

# Static libraries only; no threads in the browser; everything found in the prefix.
cmake_build() { # name source-dir cmake-arguments...
  local name=$1 src=$2
  shift 2
  done_already "$name" && return
  say "$name"
  emcmake cmake -S "$src" -B "$dir/build/$name" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH -DBUILD_SHARED_LIBS=OFF "$@" >"$dir/build/$name.log" 2>&1 ||
    { tail -40 "$dir/build/$name.log" >&2; return 1; }
  cmake --build "$dir/build/$name" -j "$jobs" >>"$dir/build/$name.log" 2>&1 &&
    cmake --install "$dir/build/$name" >>"$dir/build/$name.log" 2>&1 ||
    { tail -40 "$dir/build/$name.log" >&2; return 1; }
  touch "$dir/build/$name.done"
}
done_already zlib || {
say zlib
(cd "$(srcdir zlib)" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j "$jobs" libz.a &&
  emmake make install) >"$dir/build/zlib.log" 2>&1 || { tail -40 "$dir/build/zlib.log" >&2; exit 1; }
touch "$dir/build/zlib.done"
}

zlib_args=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")
cmake_build libpng "$(srcdir libpng1.6)" "${zlib_args[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_ARM_NEON=off -DM_LIBRARY=
cmake_build freetype "$(srcdir freetype)" "${zlib_args[@]}" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_build sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
sdl_args=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")
cmake_build sdl2_image "$(srcdir libsdl2-image)" "${sdl_args[@]}" "${zlib_args[@]}" -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include"
cmake_build sdl2_ttf "$(srcdir libsdl2-ttf)" "${sdl_args[@]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
cmake_build sdl2_mixer "$(srcdir libsdl2-mixer)" "${sdl_args[@]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF
cmake_build pugixml "$(srcdir pugixml)" -DPUGIXML_BUILD_TESTS=OFF

done_already sqlite3 || {
say sqlite3
(
  cd "$(srcdir sqlite3)"
  # The one-file amalgamation is generated from the source tree by its own makefile.
  if [ ! -f sqlite3.c ]; then
    mkdir -p "$dir/build/sqlite3-gen" && cd "$dir/build/sqlite3-gen"
    "$(srcdir sqlite3)/configure" >/dev/null && make sqlite3.c sqlite3.h >/dev/null
  fi
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 -c sqlite3.c -o sqlite3.o
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h "$prefix/include/"
) >"$dir/build/sqlite3.log" 2>&1 || { tail -40 "$dir/build/sqlite3.log" >&2; exit 1; }
touch "$dir/build/sqlite3.done"
}

# JSON is header-only: the copy of the Debian package the native build uses.
cp -r /usr/include/nlohmann "$prefix/include/"

echo "$versions" >"$prefix/.complete"
say "done in $prefix"
echo "$prefix"
