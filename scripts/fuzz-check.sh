#!/usr/bin/env bash
# Builds every fuzzer as scripts/fuzz-*.sh do and runs each once over its
# checked-in corpus, so that a fuzzer that no longer compiles or links fails
# the tests. Run by ctest; installs nothing, and says it skipped (77) where
# clang-14 and its libFuzzer are missing.
# Usage: scripts/fuzz-check.sh SCRATCH-FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
export FUZZ_OUT=${1:?the scratch folder}
source scripts/fuzzing.sh
if ! command -v clang++-14 >/dev/null || [ ! -e "$(clang++-14 -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  echo "Skipped: clang-14 with libFuzzer is not installed (${fuzz_packages[*]})."
  exit 77
fi
status=0
for target in "${fuzz_targets[@]}"; do
  if ! build_fuzzer "$target"; then
    echo "!! fuzz_$target does not build"
    status=1
    continue
  fi
  # -runs=0: the corpus is read and run, and nothing new is tried.
  if ! "$FUZZ_OUT/fuzz_$target" -runs=0 "$(fuzz_corpus "$target")" 2>"$FUZZ_OUT/$target-check.log"; then
    echo "!! fuzz_$target fails on its corpus:"
    tail -n 30 "$FUZZ_OUT/$target-check.log"
    status=1
  fi
done
exit $status
