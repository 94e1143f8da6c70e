#!/usr/bin/env bash
# Builds the game and starts it. Arguments are passed to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target voltrix voltrix-sim
exec build/app/voltrix "$@"
