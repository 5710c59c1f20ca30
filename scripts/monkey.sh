#!/usr/bin/env bash
# The monkey on the ASan/UBSan build (the clang preset): random gestures across levels, one run per seed. Any error line,
# leak, memory error or undefined behaviour fails the run.
#   scripts/monkey.sh                 seeds 1-8, 1800 s of game time each
#   scripts/monkey.sh 600 11 12       600 s for seeds 11 and 12
#   scripts/monkey.sh --ci            the short run of CI
# Uses the resources of build/dev when they are there (they are the same for every build type).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=1800
seeds=(1 2 3 4 5 6 7 8)
if [[ "${1:-}" == "--ci" ]]; then
  seconds=400
  seeds=(1 2 3)
elif [[ $# -gt 0 ]]; then
  seconds=$1
  shift
  [[ $# -gt 0 ]] && seeds=("$@")
fi

jobs=${JOBS:-$(nproc)}
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Only the game binary: the monkey needs nothing else from this build.
cmake --preset clang "${launcher[@]}" > /dev/null
resources=build/dev/resources
targets=(frosting)
if [[ ! -d "$resources" ]]; then
  targets+=(cakebake_resources)
  resources=build/clang/resources
fi
cmake --build build/clang -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
for seed in "${seeds[@]}"; do
  data=$(mktemp -d)
  if ! build/clang/app/frosting --headless --resources "$resources" --data-dir "$data" --monkey "$seed" \
       --seconds "$seconds"; then
    echo "monkey $seed failed" >&2
    failed=1
  fi
  rm -rf "$data"
done
exit $failed
