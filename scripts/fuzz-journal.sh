#!/usr/bin/env bash
# Fuzzes the journal reader against a reference built on QJsonDocument, with
# a write and read back of every journal that decodes, using libFuzzer with
# AddressSanitizer and UBSan (clang-14).
# Usage: scripts/fuzz-journal.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzzing.sh
ensure_packages "${fuzz_packages[@]}"
seconds=${1:-60}

build_fuzzer journal
run_fuzzer journal "$seconds" -max_len=16384 -dict=tests/journal/fuzz/journal.dict
