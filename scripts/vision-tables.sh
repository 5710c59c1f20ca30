#!/usr/bin/env bash
# The careful screen-seeing player on each level as each colour-vision deficiency sees it, with the
# colour aid off and on: scripts/player-tables.sh once per vision and aid, the flags added to the game.
#
#   scripts/vision-tables.sh [BUILD_DIR] [LEVELS]          (default build/dev 1-20)
#   VISIONS="deutan" AIDS="on" JOBS=2 scripts/vision-tables.sh build/dev 1-10
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
range=${2:-1-20}
wrap=$(mktemp -d /tmp/vision-tables.XXXXXX)
trap 'rm -rf "$wrap"' EXIT

for aid in ${AIDS:-off on}; do
  for vision in ${VISIONS:-deutan protan tritan}; do
    bin="$wrap/frosting-$vision-$aid"
    printf '#!/bin/sh\nexec "%s" --vision %s --colour-aid %s "$@"\n' "$build/app/frosting" "$vision" "$aid" >"$bin"
    chmod +x "$bin"
    echo "== vision $vision, colour aid $aid"
    FROSTING="$bin" PLAYERS=careful "$root/scripts/player-tables.sh" "$build" "$range"
  done
done
