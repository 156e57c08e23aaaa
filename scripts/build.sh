#!/usr/bin/env bash
# Configures and builds into the folder given (default: build). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
# Of what CMake says, only which allocator the executables use.
cmake -S . -B "$dir" -G Ninja "$@" | { grep -E "^-- Allocator:" || true; }
cmake --build "$dir" -j "$(nproc)"
