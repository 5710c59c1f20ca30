#!/usr/bin/env bash
# Builds the browser version into build/web (see site.cjs for its layout): the page, the game, the resources
# in packs, and the downloadable levels under dlc/ (fetched from the page's own origin). Needs the native
# build's content.
set -euo pipefail
source "$(dirname "$0")/env.sh"
JOBS="${JOBS:-$(nproc)}"
cd "$WEB_ROOT"
NATIVE="${NATIVE:-build/dev}"
[ -d "$NATIVE/resources" ] || { echo "No $NATIVE/resources: build the native game first (make build)" >&2; exit 1; }
JOBS="$JOBS" bash scripts/web/build-libs.sh
[ -f build/web-cmake/CMakeCache.txt ] ||
    web_cmake -S . -B build/web-cmake >build/web-cmake.log 2>&1 ||
    { cat build/web-cmake.log >&2; exit 1; }
cmake --build build/web-cmake -j "$JOBS" --target frosting

# The two faces cut down to the characters the game can show: Latin-1, common punctuation, arrows, and
# whatever else the code writes (restart's "\u21BB"); the sounds as Ogg Vorbis. Together a tenth of what
# they were.
stage=build/web-stage
mkdir -p "$stage/fonts" "$stage/sounds"
characters="U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201E,U+2022,U+2026,U+20AC,U+2190-21FF,U+2605-2606,U+FFFD"
characters+=$(grep -rhoE '\\u[0-9a-fA-F]{4}' game engine app | sort -u | sed 's/^\\u/,U+/' | tr -d '\n')
printf '%s\n' "$characters" >"$stage/fonts.wanted"
for face in DejaVuSans DejaVuSans-Bold; do
    [ -f "$stage/fonts/$face.ttf" ] && cmp -s "$stage/fonts.wanted" "$stage/fonts.made" ||
        pyftsubset /usr/share/fonts/truetype/dejavu/$face.ttf --output-file="$stage/fonts/$face.ttf" --unicodes="$characters"
done
cp "$stage/fonts.wanted" "$stage/fonts.made"
# The splash's two lines, for the page that paints it before the game runs (a kilobyte each).
mkdir -p "$stage/splash-fonts"
pyftsubset /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf --text="Frosting" --flavor=woff2 --no-hinting \
    --output-file="$stage/splash-fonts/title.woff2" 2>/dev/null
pyftsubset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --text="pipe, smooth, stack, smile" --flavor=woff2 --no-hinting \
    --output-file="$stage/splash-fonts/subtitle.woff2" 2>/dev/null
for wav in "$NATIVE"/resources/Sounds/*.wav; do
    ogg="$stage/sounds/$(basename "${wav%.wav}").ogg"
    [ "$ogg" -nt "$wav" ] || sox "$wav" -C 4 "$ogg"
done
node scripts/web/site.cjs build/web-cmake/app "$NATIVE/resources" "$stage/fonts" "$stage/sounds" build/web "$stage/splash-fonts"
cp -a "$NATIVE/dlc-server" build/web/dlc
echo "web build in build/web"
