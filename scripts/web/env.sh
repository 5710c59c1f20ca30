# Sourced by the web build scripts: a private emscripten config and cache under build/, since the
# system config freezes its cache and the ports would download from the internet.
WEB_ROOT="${WEB_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
WEB_LIBS="${WEB_LIBS:-$WEB_ROOT/build/web-libs}"
WEB_PREFIX="$WEB_LIBS/prefix"
export EM_CONFIG="$WEB_LIBS/emscripten.config"
export EM_CACHE="$WEB_LIBS/em-cache"
export NODE_PATH=/usr/share/nodejs
EM_TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
# node 20 cannot load 3.1.6 output with its built-in fetch on.
EM_NODE="/usr/bin/node;--no-experimental-fetch"

web_prepare_emscripten() {
    mkdir -p "$WEB_LIBS"
    if [ ! -f "$EM_CONFIG" ]; then
        sed -e 's/^FROZEN_CACHE.*/FROZEN_CACHE = False/' /usr/share/emscripten/.emscripten >"$EM_CONFIG"
        printf "\nCACHE = '%s'\n" "$EM_CACHE" >>"$EM_CONFIG"
    fi
    # Start from the system's prebuilt system libraries rather than building them all again.
    [ -d "$EM_CACHE/sysroot" ] || cp -a /usr/share/emscripten/cache "$EM_CACHE"
}

# cmake for emscripten with our own emulator: emcmake's node flags make try-run checks lie.
web_cmake() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$EM_TOOLCHAIN" -DCMAKE_CROSSCOMPILING_EMULATOR="$EM_NODE" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WEB_PREFIX" -DCMAKE_PREFIX_PATH="$WEB_PREFIX" \
        -DCMAKE_FIND_ROOT_PATH="$WEB_PREFIX" -DWEB_PREFIX="$WEB_PREFIX" "$@"
}
