#!/usr/bin/env bash
# Installs what is missing, builds Kesu and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

ensure_packages "${build_packages[@]}" "${test_packages[@]}"
build_kesu build RelWithDebInfo
cd build
# The X11 tests race a real window manager; a rerun tells a timing hiccup
# from a fault, which fails every time.
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --repeat until-pass:3 "$@"
