#!/usr/bin/env bash
# Plays each level once with each screen-seeing player (careful, casual, rough) at Speed x1, every level
# from a data folder where the levels before it are open, and prints the tables of docs/bot.md: stars, match,
# seconds per level and per phase. A level not ended after 240 game seconds counts as stuck.
# Needs sqlite3 and python3; runs four games at a time.
#
#   scripts/player-tables.sh [BUILD_DIR] [LEVELS]          (default build/dev 1-20)
#   PLAYERS="careful" JOBS=2 scripts/player-tables.sh build/dev 1-10
#   WRITE_TIMES=1 scripts/player-tables.sh                 also writes the casual times into content/areas
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
range=${2:-1-20}
bin=${FROSTING:-$build/app/frosting}
players=${PLAYERS:-"careful casual rough"}
jobs=${JOBS:-4}
for tool in sqlite3 python3 xargs; do
  command -v "$tool" >/dev/null || { echo "player-tables: $tool is missing" >&2; exit 2; }
done
[ -x "$bin" ] || { echo "player-tables: no $bin; build first" >&2; exit 2; }
first=${range%-*} last=${range#*-}

work=$(mktemp -d /tmp/player-tables.XXXXXX)
[ -n "${KEEP:-}" ] && echo "player-tables: keeping $work" >&2 || trap 'rm -rf "$work"' EXIT

# A data folder past the first start (consent settled, downloads stored).
"$bin" --headless --seed 1 --autoplay 1-1 --data-dir "$work/seed" >/dev/null 2>&1

source "$root/scripts/lib/unlock.sh"

for player in $players; do
  for level in $(seq "$first" "$last"); do
    dir=$work/$player-$level
    cp -r "$work/seed" "$dir"
    unlock_to "$dir" "$level"
    echo "$player $level"
  done
done >"$work/runs"

start=$(date +%s)
# Speed x1 is the turntable's first setting, which the seed run leaves alone; the player checks it too.
sed "s|\$| $work|" "$work/runs" | xargs -P "$jobs" -L 1 sh -c \
  '"$0" --headless --seed 1 --autoplay "$2-$2" --player "$1" --seconds 300 --data-dir "$3/$1-$2" \
     --report "$3/$1-$2.json" >"$3/$1-$2.log" 2>&1 || true' "$bin" || echo "player-tables: some runs failed" >&2
echo "player-tables: $(($(date +%s) - start)) s of real time for $(wc -l <"$work/runs") runs" >&2

python3 "$root/scripts/player-tables.py" "$work" "$first" "$last" $players \
  ${WRITE_TIMES:+--write-times "$root/content/areas"}
