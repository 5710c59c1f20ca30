#!/usr/bin/env bash
# Builds the browser version into build/web: index.html, the wasm and its preloaded resources, and the
# downloadable levels under dlc/ (fetched from the page's own origin). Needs the native build's content.
set -euo pipefail
source "$(dirname "$0")/env.sh"
JOBS="${JOBS:-$(nproc)}"
cd "$WEB_ROOT"
NATIVE="${NATIVE:-build/dev}"
[ -d "$NATIVE/resources" ] || { echo "No $NATIVE/resources: build the native game first (make build)" >&2; exit 1; }
JOBS="$JOBS" bash scripts/web/build-libs.sh
[ -f build/web-cmake/CMakeCache.txt ] ||
    web_cmake -S . -B build/web-cmake -DFROSTING_WEB_RESOURCES="$WEB_ROOT/$NATIVE/resources" >build/web-cmake.log 2>&1 ||
    { cat build/web-cmake.log >&2; exit 1; }
cmake --build build/web-cmake -j "$JOBS" --target frosting
mkdir -p build/web
cp web/index.html build/web/
cp build/web-cmake/app/frosting.js build/web-cmake/app/frosting.wasm build/web-cmake/app/frosting.data build/web/
rm -rf build/web/dlc
cp -a "$NATIVE/dlc-server" build/web/dlc
echo "web build in build/web"
