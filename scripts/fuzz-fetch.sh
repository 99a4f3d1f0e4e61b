#!/usr/bin/env bash
# Fuzzes the Fetch receiver's request parser and its payload decoding with
# URL validation, using libFuzzer with AddressSanitizer and UBSan (clang-14).
# Usage: scripts/fuzz-fetch.sh [seconds per target, default 60]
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
common=(src/fetch/fetchhttp.cpp src/fetch/fetchrecords.cpp src/fetch/fetchrules.cpp src/journal/uuidtext.cpp)

for target in fetchhttp fetchpayload; do
  echo "== building fuzz_$target"
  clang++-14 "${flags[@]}" -o "$out/fuzz_$target" "tests/fetch/fuzz/fuzz_$target.cpp" "${common[@]}" "${libs[@]}"
done

status=0
for target in fetchhttp fetchpayload; do
  work="$out/corpus-$target"
  mkdir -p "$work"
  echo "== fuzzing $target for $seconds s"
  if ! "$out/fuzz_$target" -max_total_time="$seconds" -max_len=20000 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/$target-" "$work" "tests/fetch/fuzz/corpus/$target" 2>"$out/$target.log"; then
    status=1
    echo "!! $target found a failure: see $out/$target.log and $out/$target-*"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs" "$out/$target.log" || true
done
exit $status
