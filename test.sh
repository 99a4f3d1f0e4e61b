#!/usr/bin/env bash
# Installs what is missing, builds Kesu and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

ensure_packages "${build_packages[@]}" "${test_packages[@]}"
build_kesu build RelWithDebInfo
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
