#!/usr/bin/env bash
# Fuzzes the Fetch receiver's request parser and its payload decoding with
# URL validation, using libFuzzer with AddressSanitizer and UBSan (clang-14).
# Usage: scripts/fuzz-fetch.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzzing.sh
ensure_packages "${fuzz_packages[@]}"
seconds=${1:-60}

for target in fetchhttp fetchpayload; do
  build_fuzzer "$target"
done
status=0
for target in fetchhttp fetchpayload; do
  run_fuzzer "$target" "$seconds" -max_len=20000 || status=1
done
exit $status
