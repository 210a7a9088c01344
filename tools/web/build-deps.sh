#!/usr/bin/env bash
# Builds the third-party libraries of the browser build (SDL2, Bullet, SQLite, FreeType, Dear
# ImGui) with emscripten from Debian's own source packages, and installs them into one prefix
# that the web CMake preset reads. Nothing is fetched from anywhere but the machine's apt sources.
#
#   tools/web/build-deps.sh            build what is missing, print the prefix
#   MOTO_WEB_DEPS=DIR tools/web/build-deps.sh   use DIR as the cache (default ~/.cache/moto-web-deps)
#   MOTO_WEB_SDL_CHECKS=1 ...   run SDL's configure checks in full and rewrite sdl2-checks.cmake
#
# The prefix is kept outside the build folder and reused between runs: each library is rebuilt
# only when its source package version or this script's recipe for it changes.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
cache="${MOTO_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/moto-web-deps}"
prefix="$cache/prefix"
src="$cache/src"
jobs="${MOTO_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}"
mkdir -p "$prefix" "$src"

# Debian's emscripten needs Debian's node modules when the node on PATH is another one.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
command -v emcc >/dev/null || { echo "build-deps: emcc not found (tools/setup.sh web installs emscripten)" >&2; exit 1; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get source needs deb-src entries: derive them from the machine's own deb entries.
ensure_deb_src() {
  if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then return; fi
  local list=/etc/apt/sources.list.d/moto-deb-src.sources
  echo "build-deps: adding deb-src entries mirroring the deb ones ($list)"
  local tmp
  tmp="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$list" ] && continue
    # Deb822 stanzas: keep those of Types deb and turn them into deb-src.
    awk 'BEGIN{RS="";ORS="\n\n"} /Types:[^\n]*deb/ && !/Types:[^\n]*deb-src/ {sub(/Types:[^\n]*/,"Types: deb-src"); print}' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"${tmp}.list"
    [ -s "${tmp}.list" ] && $SUDO install -m 644 "${tmp}.list" /etc/apt/sources.list.d/moto-deb-src.list
    rm -f "${tmp}.list"
  fi
  [ -s "$tmp" ] && $SUDO install -m 644 "$tmp" "$list"
  rm -f "$tmp"
  $SUDO apt-get update -qq
}

# fetch PACKAGE: unpacks Debian's source package (with Debian's patches applied) under $src and
# prints its folder. The version is part of the folder name, so a new version means a new build.
fetch() {
  local pkg="$1" version dir
  version="$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | head -1)"
  [ -n "$version" ] || { echo "build-deps: no source package '$pkg' in the apt sources" >&2; exit 1; }
  dir="$src/$pkg-$version"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$pkg" >/dev/null 2>&1) || { echo "build-deps: apt-get source $pkg failed" >&2; exit 1; }
    touch "$dir/.unpacked"
  fi
  # The unpacked tree is the one folder apt-get source made next to its tarballs.
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

# done_mark NAME VERSION: true when NAME was already installed from VERSION with this recipe.
stamp() { echo "$prefix/.built-$1"; }
recipe_id() { echo "$2 $(sed -n "/^build_$1()/,/^}/p" "$0" | md5sum | cut -c1-12)"; }
is_built() { [ -f "$(stamp "$1")" ] && [ "$(cat "$(stamp "$1")")" = "$(recipe_id "$1" "$2")" ]; }
mark_built() { recipe_id "$1" "$2" >"$(stamp "$1")"; }

build_sdl2() {
  local tree="$1" b="$cache/build/sdl2"
  mkdir -p "$b"
  # SDL's configure links a program for every check (minutes on a small machine): with the
  # toolchain and SDL versions the answer file was made with, it is seeded from that file.
  local seed=()
  if [ "$(emcc -dumpversion)" = 3.1.6 ] && [[ "$2" == 2.26.5* ]] && [ -z "${MOTO_WEB_SDL_CHECKS:-}" ]; then
    seed=(-C "$here/sdl2-checks.cmake")
  fi
  emcmake cmake "${seed[@]}" -S "$tree" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF >"$b/configure.log" 2>&1 ||
    { tail -30 "$b/configure.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" >"$b/build.log" 2>&1 || { tail -30 "$b/build.log" >&2; return 1; }
  cmake --install "$b" >/dev/null
  if [ -n "${MOTO_WEB_SDL_CHECKS:-}" ]; then
    {
      echo "# Answers of emscripten $(emcc -dumpversion) to the configure checks of SDL ${2%%+*} (each one links a test"
      echo "# program, minutes in all). build-deps.sh seeds SDL's configure with them when both versions match;"
      echo "# regenerate with: MOTO_WEB_SDL_CHECKS=1 MOTO_WEB_DEPS=\$(mktemp -d) tools/web/build-deps.sh"
      grep -E "^(HAVE_[A-Za-z0-9_]+|LIBC_IS_GLIBC|STDC_HEADERS):INTERNAL=" "$b/CMakeCache.txt" |
        sed -E 's/^([A-Za-z0-9_]+):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
    } >"$here/sdl2-checks.cmake"
    echo "build-deps: wrote $here/sdl2-checks.cmake"
  fi
}

build_bullet() {
  local tree="$1" b="$cache/build/bullet"
  emcmake cmake -S "$tree" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF \
    -DUSE_DOUBLE_PRECISION=OFF -DBULLET2_MULTITHREADING=OFF -DINSTALL_LIBS=ON \
    -DCMAKE_CXX_FLAGS="-Wno-everything" >"$b.configure.log" 2>&1 || { tail -30 "$b.configure.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" --target BulletDynamics BulletCollision LinearMath >"$b.build.log" 2>&1 ||
    { tail -30 "$b.build.log" >&2; return 1; }
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  cp "$b"/src/BulletDynamics/libBulletDynamics.a "$b"/src/BulletCollision/libBulletCollision.a \
    "$b"/src/LinearMath/libLinearMath.a "$prefix/lib/"
  (cd "$tree/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  cat >"$prefix/lib/pkgconfig/bullet.pc" <<PC
prefix=$prefix
Name: bullet
Description: Bullet physics (dynamics, collision, linear math)
Version: $2
Libs: -L\${prefix}/lib -lBulletDynamics -lBulletCollision -lLinearMath
Cflags: -I\${prefix}/include/bullet
PC
}

build_sqlite3() {
  local tree="$1" b="$cache/build/sqlite3"
  rm -rf "$b" && mkdir -p "$b"
  # The amalgamation is generated by the source tree's own tools, built with the host compiler.
  (cd "$b" && "$tree/configure" --disable-tcl >configure.log 2>&1 && make -j"$jobs" sqlite3.c >make.log 2>&1) ||
    { tail -30 "$b/configure.log" "$b/make.log" >&2; return 1; }
  emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_ENABLE_COLUMN_METADATA -c "$b/sqlite3.c" -o "$b/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefix
Name: sqlite3
Description: SQLite
Version: $2
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
PC
}

build_freetype() {
  local tree="$1" b="$cache/build/freetype"
  emcmake cmake -S "$tree" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$b.configure.log" 2>&1 || { tail -30 "$b.configure.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" >"$b.build.log" 2>&1 || { tail -30 "$b.build.log" >&2; return 1; }
  cmake --install "$b" >/dev/null
}

build_imgui() {
  local tree="$1" b="$cache/build/imgui"
  rm -rf "$b" && mkdir -p "$b"
  local inc="$prefix/include/imgui"
  mkdir -p "$inc/backends" "$inc/misc/freetype"
  cp "$tree"/imgui.h "$tree"/imconfig.h "$tree"/imgui_internal.h "$tree"/imstb_*.h "$inc/"
  cp "$tree"/backends/imgui_impl_sdl.h "$tree"/backends/imgui_impl_opengl3.h \
    "$tree"/backends/imgui_impl_opengl3_loader.h "$inc/backends/"
  cp "$tree"/misc/freetype/imgui_freetype.h "$inc/misc/freetype/"
  cp "$tree"/misc/freetype/imgui_freetype.h "$inc/"
  local objs=()
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
    backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp misc/freetype/imgui_freetype.cpp; do
    local o="$b/$(basename "$f" .cpp).o"
    # Same configuration as Debian's desktop package: FreeType rasteriser, ES 3 back end.
    em++ -O2 -DIMGUI_ENABLE_FREETYPE -DIMGUI_IMPL_OPENGL_ES3 -I"$tree" -I"$prefix/include/SDL2" \
      -I"$prefix/include/freetype2" -c "$tree/$f" -o "$o" &
    objs+=("$o")
  done
  wait
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  cat >"$prefix/lib/pkgconfig/imgui.pc" <<PC
prefix=$prefix
Name: imgui
Description: Dear ImGui with SDL2 and OpenGL ES 3 back ends
Version: $2
Requires: sdl2 freetype2
Libs: -L\${prefix}/lib -limgui
Cflags: -I\${prefix}/include/imgui -DIMGUI_ENABLE_FREETYPE -DIMGUI_IMPL_OPENGL_ES3
PC
}

# Header-only libraries come from the machine's own -dev packages.
copy_headers() {
  mkdir -p "$prefix/include"
  for d in /usr/include/nlohmann /usr/include/stb; do
    [ -d "$d" ] || { echo "build-deps: $d missing (tools/setup.sh installs it)" >&2; exit 1; }
    rm -rf "$prefix/include/$(basename "$d")" && cp -r "$d" "$prefix/include/"
  done
}

ensure_deb_src
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$cache/build"
copy_headers

# Order matters: ImGui's back ends need SDL2's and FreeType's headers.
for entry in libsdl2 bullet sqlite3 freetype imgui; do
  name="${entry#lib}"
  version="$(apt-cache showsrc "$entry" | sed -n 's/^Version: //p' | head -1)"
  if is_built "$name" "$version"; then
    echo "build-deps: $name $version (cached)"
    continue
  fi
  start=$(date +%s)
  tree="$(fetch "$entry")"
  echo "build-deps: building $name $version"
  "build_$name" "$tree" "$version"
  mark_built "$name" "$version"
  echo "build-deps: $name built in $(($(date +%s) - start)) s"
done
echo "$prefix"
