#!/usr/bin/env bash
# Installs what is missing, builds Kesu in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

ensure_packages "${build_packages[@]}"
build_kesu build-release Release -DKESU_BUILD_TESTS=OFF -DKESU_BUILD_BENCHMARKS=OFF

# Kesu needs an X11 display (a Wayland session offers one through XWayland).
if [ -z "${DISPLAY:-}" ]; then
  echo "Kesu is built (build-release/src/kesu) but cannot start: no X11 display is set (DISPLAY)." >&2
  echo "Start it from a desktop session, or set DISPLAY to a running X server." >&2
  exit 1
fi
exec build-release/src/kesu "$@"
