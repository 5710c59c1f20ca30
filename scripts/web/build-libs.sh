#!/usr/bin/env bash
# Builds the libraries of the web build with emscripten from Debian's own sources into
# build/web-libs/prefix. Each library is built once; a rerun only checks its stamp.
set -euo pipefail
source "$(dirname "$0")/env.sh"
JOBS="${JOBS:-$(nproc)}"
web_prepare_emscripten
mkdir -p "$WEB_LIBS/src" "$WEB_PREFIX"
export CFLAGS="-O2 -fwasm-exceptions" CXXFLAGS="-O2 -fwasm-exceptions"

# The unpacked source folder of a Debian source package, fetched on first use.
source_dir() {
    local package=$1
    local dir
    dir=$(find "$WEB_LIBS/src" -mindepth 1 -maxdepth 1 -type d -name "$2-*" | head -1)
    if [ -z "$dir" ]; then
        (cd "$WEB_LIBS/src" && apt-get source -q "$package" >/dev/null)
        dir=$(find "$WEB_LIBS/src" -mindepth 1 -maxdepth 1 -type d -name "$2-*" | head -1)
    fi
    echo "$dir"
}

built() { [ -f "$WEB_LIBS/stamps/$1" ]; }
mark() { mkdir -p "$WEB_LIBS/stamps" && touch "$WEB_LIBS/stamps/$1"; }

cmake_lib() {
    local name=$1 dir=$2
    shift 2
    web_cmake -S "$dir" -B "$WEB_LIBS/build-$name" "$@" >"$WEB_LIBS/build-$name.log" 2>&1
}

# A cmake library configured, built and installed into the prefix whole.
cmake_install_lib() {
    local name=$1
    cmake_lib "$@"
    cmake --build "$WEB_LIBS/build-$name" -j "$JOBS" >/dev/null
    cmake --install "$WEB_LIBS/build-$name" >/dev/null
    mark "$name"
}

if ! built zlib; then
    dir=$(source_dir zlib zlib)
    mkdir -p "$WEB_LIBS/build-zlib" "$WEB_PREFIX/lib" "$WEB_PREFIX/include"
    cp "$dir/zconf.h.in" "$WEB_PREFIX/include/zconf.h"
    cp "$dir/zlib.h" "$WEB_PREFIX/include/"
    objects=()
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
        emcc -O2 -DZ_HAVE_UNISTD_H -DHAVE_STDARG_H -I"$WEB_PREFIX/include" -c "$dir/$c.c" -o "$WEB_LIBS/build-zlib/$c.o"
        objects+=("$WEB_LIBS/build-zlib/$c.o")
    done
    emar rcs "$WEB_PREFIX/lib/libz.a" "${objects[@]}"
    mark zlib
fi

if ! built sdl2; then
    dir=$(source_dir libsdl2 libsdl2)
    cmake_install_lib sdl2 "$dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
fi

if ! built bullet; then
    dir=$(source_dir bullet bullet)
    cmake_lib bullet "$dir" -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
        -DINSTALL_LIBS=ON -DBUILD_BULLET3=OFF
    cmake --build "$WEB_LIBS/build-bullet" -j "$JOBS" --target LinearMath BulletCollision BulletDynamics >/dev/null
    mkdir -p "$WEB_PREFIX/include/bullet" "$WEB_PREFIX/lib"
    (cd "$dir/src" && find . -name '*.h' -exec cp --parents {} "$WEB_PREFIX/include/bullet/" \;)
    find "$WEB_LIBS/build-bullet" -name 'lib*.a' -exec cp {} "$WEB_PREFIX/lib/" \;
    mark bullet
fi

if ! built sqlite; then
    dir=$(source_dir sqlite3 sqlite3)
    mkdir -p "$WEB_LIBS/build-sqlite"
    # The amalgamation is generated from the full sources (needs tclsh).
    if [ ! -f "$WEB_LIBS/build-sqlite/sqlite3.c" ]; then
        (cd "$WEB_LIBS/build-sqlite" && env -u CFLAGS -u CXXFLAGS "$dir/configure" >/dev/null && env -u CFLAGS make sqlite3.c >/dev/null)
    fi
    emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$WEB_LIBS/build-sqlite/sqlite3.c" \
        -o "$WEB_LIBS/build-sqlite/sqlite3.o"
    emar rcs "$WEB_PREFIX/lib/libsqlite3.a" "$WEB_LIBS/build-sqlite/sqlite3.o"
    cp "$WEB_LIBS/build-sqlite/sqlite3.h" "$WEB_PREFIX/include/"
    mark sqlite
fi

if ! built libzip; then
    dir=$(source_dir libzip libzip)
    cmake_install_lib libzip "$dir" -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
        -DZLIB_LIBRARY="$WEB_PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$WEB_PREFIX/include"
fi

if ! built freetype; then
    dir=$(source_dir freetype freetype)
    cmake_install_lib freetype "$dir" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON -DFT_REQUIRE_ZLIB=ON \
        -DZLIB_LIBRARY="$WEB_PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$WEB_PREFIX/include"
fi
# Header-only libraries serve as Debian ships them; copied so that /usr/include stays out of the build.
mkdir -p "$WEB_PREFIX/include"
for h in fmt nlohmann glm stb CLI tiny_gltf.h; do
    [ -e "$WEB_PREFIX/include/$h" ] || cp -a "/usr/include/$h" "$WEB_PREFIX/include/"
done
echo "web libraries in $WEB_PREFIX"
