#!/usr/bin/env bash
# Counts the game's instructions a frame with callgrind: level 92 (the heaviest), level 1, the idle
# selection screen, the start-up and the load of every level; then draw calls and uploads from an
# offscreen run of level 92.
# The bot's own work is left out of the counts. For developers; needs valgrind and sqlite3.
#
#   scripts/frame-budget.sh [BUILD_DIR]        (default build/dev)
#   LEVELS="92" SKIP_RENDER=1 SKIP_LOADS=1 scripts/frame-budget.sh
#   LOADS_ONLY=1 [FIRST_LOAD=81 LAST_LOAD=90] scripts/frame-budget.sh   (every level's load only)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
bin=${FROSTING:-$build/app/frosting}
resources=${RESOURCES:-$build/resources}
levels=${LEVELS:-"92 1"}
for tool in valgrind sqlite3 awk; do
  command -v "$tool" >/dev/null || { echo "frame-budget: $tool is missing (scripts/install-deps.sh valgrind)" >&2; exit 2; }
done
[ -x "$bin" ] || { echo "frame-budget: no $bin; build first" >&2; exit 2; }

work=$(mktemp -d /tmp/frame-budget.XXXXXX)
[ -n "${KEEP:-}" ] && echo "frame-budget: keeping $work" >&2 || trap 'rm -rf "$work"' EXIT
run=(--headless --seed 1 --resources "$resources")

# A data folder past level 1 (consent settled, downloads stored).
seed_data() {
  "$bin" "${run[@]}" --autoplay 1-1 --data-dir "$work/seed" >/dev/null 2>&1
}

source "$root/scripts/lib/unlock.sh"

# measure NAME CALLGRIND_OPTIONS... -- GAME_OPTIONS...
# Runs the game under callgrind with one dump a frame, and writes one line a frame to $1.frames:
# "<instructions> <marks>", where marks are L (a level starts in that frame), P (a phase starts)
# and S (a scene loads). Dumps are read and removed while the game runs: they are large.
measure() {
  local name=$1
  shift
  local tool_args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do tool_args+=("$1"); shift; done
  shift
  local dir=$work/$name
  rm -rf "$dir" && mkdir -p "$dir" && cp -r "$work/seed" "$dir/data"
  unlock_to "$dir/data" "${UNLOCK:-1}"
  valgrind --tool=callgrind --callgrind-out-file="$dir/cg" --dump-instr=no --dump-line=no \
    --dump-after='engine::App::frame(engine::World&)' \
    --dump-before='PhaseManager::MoveToNextPhase()' \
    --dump-before='MainGameManager::StartLevel*' \
    --dump-before='engine::World::loadSceneNow(int)' \
    "${tool_args[@]}" "$bin" "${run[@]}" --data-dir "$dir/data" "$@" >"$dir/log" 2>&1 &
  local pid=$!
  : >"$dir/parts"
  drain() {  # every finished dump but the newest, in order
    local files
    files=$(ls "$dir" | sed -n 's/^cg\.\([0-9]*\)$/\1/p' | sort -n)
    [ -z "$files" ] && return 0
    local last
    last=$(echo "$files" | tail -1)
    for n in $files; do
      [ "$1" = all ] || [ "$n" != "$last" ] || break
      awk '/^desc: Trigger:/ { t = $0 } /^summary:/ { s = $2 } END { print s + 0, t }' "$dir/cg.$n" >>"$dir/parts"
      rm -f "$dir/cg.$n"
    done
  }
  while kill -0 $pid 2>/dev/null; do
    sleep 2
    drain newest-kept
  done
  wait $pid || { echo "frame-budget: $name failed, see its log:" >&2; tail -5 "$dir/log" >&2; return 1; }
  drain all
  awk '{ cost += $1; if ($0 ~ /StartLevel/) m = m "L"; else if ($0 ~ /MoveToNextPhase/) m = m "P";
         else if ($0 ~ /loadSceneNow/) m = m "S";
         if ($0 ~ /App::frame/) { print cost, (m == "" ? "-" : m); cost = 0; m = "" } }' "$dir/parts" >"$dir.frames"
}

# Play: counted only inside World::tick, with the bot's step toggled out again.
play_figures() {
  local level=$1
  UNLOCK=$level measure "level$level" --collect-atstart=no --toggle-collect='engine::World::tick(float)' \
    --toggle-collect='Autoplay::step()' -- --autoplay "$level-$level"
  awk -v level="$level" '
    { cost = $1 }
    $2 ~ /L/ { playing = 1; phase = 0; load = cost; next }   # the frame that loads the level
    !playing { next }
    $2 ~ /P/ { phase++ }
    { n++; sum += cost; if (cost > max) max = cost; ps[phase] += cost; pn[phase]++ }
    END {
      heavy = 0
      for (p in ps) if (ps[p] / pn[p] > heavy) { heavy = ps[p] / pn[p]; hp = p }
      printf "level %s: %d frames, %.2f M instructions a frame, heaviest phase %.2f M (phase %d), largest frame %.1f M, level load %.1f M\n",
        level, n, sum / n / 1e6, heavy / 1e6, hp, max / 1e6, load / 1e6
    }' "$work/level$level.frames"
}

# Idle: the selection screen, from half a second after the game scene loads (once the splash is over)
# until the downloads wake up, counted inside World::tick.
idle_figures() {
  measure idle --collect-atstart=no --toggle-collect='engine::World::tick(float)' -- --seconds 6.5
  awk '$2 ~ /S/ { scenes++ } scenes >= 2 { after++ } after > 30 && after <= 200 { n++; sum += $1; if ($1 > max) max = $1 }
       END { printf "idle selection screen: %.3f M instructions a frame (largest %.3f M, %d frames)\n", sum / n / 1e6, max / 1e6, n }' \
    "$work/idle.frames"
}

# Start-up above the splash: everything the process does from the frame that loads the game scene
# until the selection screen settles into idle frames (the first frame under 1 M after it).
startup_figures() {
  measure startup --collect-atstart=yes -- --seconds 4.5
  awk 'NR == 1 { first = $1 }
       $2 ~ /S/ { scenes++ }
       scenes >= 2 && !done { if (counted && $1 < 1e6) done = 1; else { sum += $1; counted++ } }
       END { printf "start-up: %.1f M instructions to the splash, %.1f M from the game scene load to the idle selection screen (%d frames)\n", first / 1e6, sum / 1e6, counted }' \
    "$work/startup.frames"
}

# Loads: every level from FIRST_LOAD to LAST_LOAD (1 and 100 unless set) started by the bot in a run of its
# own that stops soon after, counted inside World::tick; the frame of the load only. Four runs at a time.
load_figures() {
  local first=${FIRST_LOAD:-1} last=${LAST_LOAD:-100} level
  for level in $(seq "$first" "$last"); do
    (UNLOCK=$level measure "load$level" --collect-atstart=no --toggle-collect='engine::World::tick(float)' \
       --toggle-collect='Autoplay::step()' -- --autoplay "$level-$level" --frames "${LOAD_FRAMES:-240}" &&
       awk -v level="$level" '$2 ~ /L/ { printf "%d %.1f\n", level, $1 / 1e6; found = 1 } END { if (!found) print level, "none" }' \
         "$work/load$level.frames" >"$work/load$level.cost"; rm -rf "$work/load$level") &
    while [ "$(jobs -rp | wc -l)" -ge 4 ]; do sleep 1; done
  done
  wait
  cat $(for level in $(seq "$first" "$last"); do echo "$work/load$level.cost"; done) >"$work/loads"
  awk '$2 != "none" { n++; sum += $2; if ($2 > 30) over++; if ($2 > max) max = $2 } $2 == "none" { missing++ }
       END { printf "level loads: %d levels, mean %.1f M, largest %.1f M, %d over 30 M%s\n", n, sum / n, max, over,
             missing ? sprintf(", %d not reached", missing) : "" }' "$work/loads"
  sort -k2 -rn "$work/loads" | head -5 | awk '{ printf "  level %s: %s M\n", $1, $2 }'
}

render_figures() {
  local level=$1 dir=$work/render$level
  mkdir -p "$dir" && cp -r "$work/seed" "$dir/data"
  unlock_to "$dir/data" "$level"
  SDL_VIDEODRIVER=offscreen "$bin" --offscreen --seed 1 --resources "$resources" --data-dir "$dir/data" \
    --autoplay "$level-$level" --report "$dir/report.json" --render-log "$dir/frames" >"$dir/log" 2>&1
  tr -d ' \n' <"$dir/report.json" | sed -n 's/.*"render":{\([^}]*\)}.*/\1/p' |
    awk -v level="$level" -F, '{ printf "level %s rendered: %s\n", level, $0 }'
  # Histograms of the frames of play (stage 1) and after play (stage 2): bytes sent and draw calls.
  awk -v level="$level" '
    function kb(b) { return b <= 16384 ? "<=16K" : b <= 65536 ? "16-64K" : b <= 262144 ? "64-256K" : ">256K" }
    function dc(d) { return d <= 50 ? "<=50" : d <= 100 ? "51-100" : d <= 200 ? "101-200" : ">200" }
    $1 >= 1 { n[$1]++; up[$1 SUBSEP kb($3)]++; calls[$1 SUBSEP dc($2)]++ }
    END {
      split("<=16K 16-64K 64-256K >256K", ku, " "); split("<=50 51-100 101-200 >200", du, " ")
      for (s = 1; s <= 2; s++) {
        if (!n[s]) continue
        line = sprintf("level %s %s, %d frames: uploads", level, s == 1 ? "play" : "after play", n[s])
        for (i = 1; i <= 4; i++) line = line sprintf(" %s %d", ku[i], up[s, ku[i]])
        line = line "; draw calls"
        for (i = 1; i <= 4; i++) line = line sprintf(" %s %d", du[i], calls[s, du[i]])
        print line
      }
    }' "$dir/frames"
}

seed_data
if [ -n "${LOADS_ONLY:-}" ]; then load_figures; exit 0; fi
startup_figures
idle_figures
for level in $levels; do play_figures "$level"; done
[ -n "${SKIP_LOADS:-}" ] || load_figures
if [ -z "${SKIP_RENDER:-}" ]; then
  for level in $levels; do render_figures "$level"; done
fi
