#!/usr/bin/env bash
# Optional: the compiler for the libFuzzer targets in fuzz/ (not needed to build or test the game).
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" clang libclang-rt-dev
