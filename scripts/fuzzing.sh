# What the fuzz scripts share, sourced from the repository's root: clang-14
# with libFuzzer, AddressSanitizer and UBSan, each fuzzer's sources, its
# build and one timed run of it. New inputs go to a scratch folder; the
# checked-in corpus (replayed by ctest) is only read.
source scripts/setup.sh
out=${FUZZ_OUT:-build-fuzz}
mkdir -p "$out"

# Every fuzzer by name, with its entry file first and the sources it links
# after; scripts/fuzz-check.sh builds them all, so a source missing here is
# a failed test, not a fuzzer found broken months later.
fuzz_targets=(journal fetchhttp fetchpayload)
fuzz_sources() {
  case $1 in
    journal)
      echo tests/journal/fuzz/fuzz_journal.cpp src/journal/journalreader.cpp src/journal/journalcoding.cpp \
        src/journal/records.cpp src/journal/taskboard.cpp src/journal/uuidtext.cpp src/platform/threadgate.cpp ;;
    fetchhttp | fetchpayload)
      echo "tests/fetch/fuzz/fuzz_$1.cpp" src/fetch/fetchhttp.cpp src/fetch/fetchrecords.cpp src/fetch/fetchrules.cpp \
        src/journal/uuidtext.cpp src/journal/journalreader.cpp src/journal/records.cpp src/platform/threadgate.cpp ;;
    *) echo "no fuzzer named $1" >&2; return 1 ;;
  esac
}
fuzz_corpus() {
  case $1 in
    journal) echo tests/journal/fuzz/corpus ;;
    *) echo "tests/fetch/fuzz/corpus/$1" ;;
  esac
}

# build_fuzzer NAME: builds $out/fuzz_NAME, its sources compiled side by side.
build_fuzzer() {
  local name=$1 sources objects=() src obj
  sources=$(fuzz_sources "$name")
  local flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=undefined -Isrc -Itests $(pkg-config --cflags Qt6Core))
  echo "== building fuzz_$name"
  mkdir -p "$out/obj-$name"
  for src in $sources; do
    obj="$out/obj-$name/$(basename "${src%.cpp}").o"
    clang++-14 "${flags[@]}" -c "$src" -o "$obj" &
    objects+=("$obj")
  done
  local pid status=0
  for pid in $(jobs -p); do
    wait "$pid" || status=1
  done
  [ $status -eq 0 ] || return 1
  clang++-14 -fsanitize=fuzzer,address,undefined -o "$out/fuzz_$name" "${objects[@]}" $(pkg-config --libs Qt6Core)
}

# run_fuzzer NAME SECONDS [libFuzzer options...]: false when the fuzzer
# found a failure; prints how many inputs it ran.
run_fuzzer() {
  local name=$1 seconds=$2
  shift 2
  local work="$out/corpus-$name" status=0
  mkdir -p "$work"
  echo "== fuzzing $name for $seconds s"
  if ! "$out/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$@" "$work" "$(fuzz_corpus "$name")" 2>"$out/$name.log"; then
    status=1
    echo "!! $name found a failure: see $out/$name.log and $out/$name-*"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs" "$out/$name.log" || true
  return $status
}
