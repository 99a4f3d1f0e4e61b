#!/usr/bin/env bash
# Fuzzes the journal reader against a reference built on QJsonDocument, with
# a write and read back of every journal that decodes, using libFuzzer with
# AddressSanitizer and UBSan (clang-14).
# Usage: scripts/fuzz-journal.sh [seconds, default 60]
# New inputs go to a scratch folder; the checked-in corpus (replayed by
# ctest) is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages "${check_packages[@]}"
seconds=${1:-60}
out=${FUZZ_OUT:-build-fuzz}
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
  -fno-sanitize-recover=undefined -Isrc $(pkg-config --cflags Qt6Core))
libs=($(pkg-config --libs Qt6Core))
sources=(src/journal/journalreader.cpp src/journal/journalcoding.cpp src/journal/records.cpp
  src/journal/taskboard.cpp src/journal/uuidtext.cpp)

echo "== building fuzz_journal"
clang++-14 "${flags[@]}" -o "$out/fuzz_journal" tests/journal/fuzz/fuzz_journal.cpp "${sources[@]}" "${libs[@]}"

work="$out/corpus-journal"
mkdir -p "$work"
echo "== fuzzing the journal reader for $seconds s"
status=0
if ! "$out/fuzz_journal" -max_total_time="$seconds" -max_len=16384 -timeout=10 -print_final_stats=1 \
  -dict=tests/journal/fuzz/journal.dict \
  -artifact_prefix="$out/journal-" "$work" tests/journal/fuzz/corpus 2>"$out/journal.log"; then
  status=1
  echo "!! the journal reader found a failure: see $out/journal.log and $out/journal-*"
fi
grep -E "stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs" "$out/journal.log" || true
exit $status
