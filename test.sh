#!/usr/bin/env bash
# Installs what is missing, builds Kesu and its benchmarks (so they keep
# building) with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

ensure_packages "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}"
build_kesu build RelWithDebInfo -DKESU_BUILD_BENCHMARKS=ON -DKESU_WERROR=ON
cd build
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@" || status=$?
# A skipped case counts as passed in the summary: say which ones skipped, and why.
if skips=$(grep -h '^SKIP   :' Testing/Temporary/LastTest.log 2>/dev/null); then
  printf 'Skipped:\n%s\n' "$skips"
fi
exit "$status"
