#!/usr/bin/env bash
# Builds Cascade for the browser (WebAssembly) with Debian's emscripten.
# Usage: scripts/build-web.sh [OUTDIR]   (default build-web/)
#
# OUTDIR/ ends up holding the page: index.html, cascade.js, cascade.wasm, cascade.data (the packed assets and
# fonts), manifest.webmanifest and the icons. Everything else stays under OUTDIR/.work/:
#   deps/     SDL2, SDL2_ttf (with FreeType), SDL2_image (PNG through its built-in decoder) and SQLite, built
#             from Debian's source packages once; a rebuild reuses them
#   assets/   the native asset generator and the art and sounds it draws
#   web-assets/ those, made smaller for the download, and the fonts
#   game/     the game's own WebAssembly build
# Sources come only from Debian's archive: apt-get source, with deb-src lines made from the machine's own apt
# configuration, into a private apt state folder (the system's apt configuration is left as it is).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)
work=$out/.work
deps=$work/deps
prefix=$deps/prefix
jobs=${CASCADE_JOBS:-6}
started=$(date +%s)

"$root/scripts/install-deps.sh"
mkdir -p "$deps/src" "$deps/build" "$prefix"
# emscripten's JavaScript tools need Debian's node packages (acorn); a node that does not look in Debian's
# folder by itself is told where they are.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# ---- Debian source packages
apt_dir=$deps/apt
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1)

enable_sources() {
  [ -f "$apt_dir/updated" ] && return
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >>"$apt_dir/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$apt_dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  apt-get "${apt_options[@]}" update
  touch "$apt_dir/updated"
}

# Unpacks the newest version of a source package the archive can deliver into deps/src/NAME.
fetch_source() {
  local name=$1
  [ -d "$deps/src/$name" ] && return
  enable_sources
  local tmp=$deps/src/.fetch-$name version
  for version in $(apt-cache "${apt_options[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    rm -rf "$tmp" && mkdir -p "$tmp"
    if (cd "$tmp" && apt-get "${apt_options[@]}" source "$name=$version" >fetch.log 2>&1); then
      mv "$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)" "$deps/src/$name"
      rm -rf "$tmp"
      echo "build-web: $name $version from Debian's source"
      return
    fi
    echo "build-web: $name $version not available, trying an older one"
  done
  echo "build-web: no source of $name could be fetched" >&2
  exit 1
}

# Configures, builds and installs one CMake project into the prefix, once.
build_cmake() {
  local name=$1
  shift
  [ -f "$deps/build/$name.done" ] && return
  emcmake cmake -S "$deps/src/$name" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  ninja -C "$deps/build/$name" -j "$jobs" install
  touch "$deps/build/$name.done"
}

for p in libsdl2 freetype libsdl2-ttf libsdl2-image sqlite3; do fetch_source "$p"; done

build_cmake libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build_cmake freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build_cmake libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2"
# PNG only, through the library's own decoder and writer: no libpng or zlib to build.
build_cmake libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2"

# SQLite: its one-file source is made natively (a tclsh step), then compiled for the browser without threads
# or loadable extensions.
if [ ! -f "$deps/build/sqlite3.done" ]; then
  sqlite_build=$deps/build/sqlite3
  mkdir -p "$sqlite_build" "$prefix/include" "$prefix/lib"
  (cd "$sqlite_build" && "$deps/src/sqlite3/configure" --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
  emcc -Os -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_DEPRECATED \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -c "$sqlite_build/sqlite3.c" -o "$sqlite_build/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$sqlite_build/sqlite3.o"
  cp "$sqlite_build/sqlite3.h" "$prefix/include/"
  touch "$deps/build/sqlite3.done"
fi
# nlohmann-json is header-only: its Debian headers serve the browser build as they are.
mkdir -p "$prefix/include"
cp -r --update /usr/include/nlohmann "$prefix/include/"

# ---- The art and sounds, drawn by the native asset generator, then made smaller for the download: the
# pictures as 8-bit palette PNGs (pngquant, light dithering), the sounds as IMA ADPCM WAV files (a quarter of
# the size; SDL decodes them as it loads them), the two fonts cut to the scripts DejaVu draws without shaping
# (Latin, Greek, Cyrillic, Armenian, Hebrew, Georgian and the common symbols).
cmake -S "$root" -B "$work/assets" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASCADE_BUILD_SERVER=OFF \
  -DCASCADE_BUILD_BENCH=OFF >/dev/null
ninja -C "$work/assets" -j "$jobs" cascade_assets
generated=$work/assets/assets
web_assets=$work/web-assets
if [ ! -f "$web_assets/.generated" ] || [ "$generated/.generated" -nt "$web_assets/.generated" ]; then
  rm -rf "$web_assets" && mkdir -p "$web_assets/fonts"
  cp -r "$generated"/{Textures,UI,Sprites,Sound,AppIcon} "$web_assets/"
  # pngquant leaves a picture as it is when its palette version would be larger or worse (status 98, 99).
  find "$web_assets"/{Textures,UI,Sprites} -name '*.png' -print0 |
    xargs -0 -P "$jobs" -n 8 sh -c 'for f; do
      pngquant --force --ext .png --quality 70-98 --floyd=0.5 --speed 1 --skip-if-larger "$f" || [ $? -ge 98 ]
    done' _
  find "$web_assets/Sound" -name '*.wav' -print0 |
    xargs -0 -P "$jobs" -n 4 sh -c 'for f; do sox "$f" -e ima-adpcm "$f.adpcm.wav" && mv "$f.adpcm.wav" "$f"; done' _
  for font in DejaVuSans DejaVuSans-Bold; do
    /usr/bin/python3 -m fontTools.subset "/usr/share/fonts/truetype/dejavu/$font.ttf" \
      --unicodes="U+0000-024F,U+0300-036F,U+0370-03FF,U+0400-052F,U+0530-058F,U+0590-05FF,U+10A0-10FF,U+1E00-1EFF,U+2000-206F,U+20A0-20CF,U+2100-214F,U+2190-21FF,U+2200-22FF,U+25A0-25FF,U+2600-26FF,U+2700-27BF,U+FFFD" \
      --layout-features='*' --output-file="$web_assets/fonts/$font.ttf" 2>/dev/null
  done
  touch "$web_assets/.generated"
fi

# ---- The game
# Optimised for size: 7% less to download than -O3, and frames stay far within their time.
emcmake cmake -S "$root" -B "$work/game" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCASCADE_WERROR=ON \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCASCADE_WEB_DEPS="$prefix" \
  -DCASCADE_WEB_ASSETS="$web_assets" -DCASCADE_WEB_OUT="$out" >/dev/null
ninja -C "$work/game" -j "$jobs" cascade_web

echo "build-web: $out ready in $(($(date +%s) - started)) s"
ls -l "$out"
