#!/usr/bin/env bash
# Builds the program-text fuzz target (libFuzzer with the address and undefined-behaviour
# sanitizers) from the sources it needs and runs it from the seed corpus.
# Usage: scripts/fuzz.sh [seconds]   (default 60). Exits non-zero on any crash, hang or report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  fuzz/program_text_fuzz.cpp programs/program_text.cpp programs/program_report.cpp \
  programs/solution_set.cpp platform/util/number_text.cpp \
  -o "$out/program_text_fuzz"
# New inputs go to a scratch corpus; the seeds in the tree stay as they are.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/program_text_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$out/corpus" fuzz/corpus/program_text
