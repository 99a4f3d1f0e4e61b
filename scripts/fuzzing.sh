# What the fuzz scripts share, sourced from the repository's root: clang-14
# with libFuzzer, AddressSanitizer and UBSan, and one timed run of a fuzzer.
# New inputs go to a scratch folder; the checked-in corpus (replayed by
# ctest) is only read.
source scripts/setup.sh
ensure_packages "${check_packages[@]}"
out=${FUZZ_OUT:-build-fuzz}
mkdir -p "$out"

# build_fuzzer NAME SOURCES...: builds $out/fuzz_NAME.
build_fuzzer() {
  local name=$1
  shift
  echo "== building fuzz_$name"
  clang++-14 -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -Isrc -Itests $(pkg-config --cflags Qt6Core) \
    -o "$out/fuzz_$name" "$@" $(pkg-config --libs Qt6Core)
}

# run_fuzzer NAME SECONDS CORPUS [libFuzzer options...]: false when the
# fuzzer found a failure; prints how many inputs it ran.
run_fuzzer() {
  local name=$1 seconds=$2 corpus=$3
  shift 3
  local work="$out/corpus-$name" status=0
  mkdir -p "$work"
  echo "== fuzzing $name for $seconds s"
  if ! "$out/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$@" "$work" "$corpus" 2>"$out/$name.log"; then
    status=1
    echo "!! $name found a failure: see $out/$name.log and $out/$name-*"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs" "$out/$name.log" || true
  return $status
}
