#!/usr/bin/env bash
# Runs one libFuzzer target for a fixed time, starting from its committed seeds.
# Inputs it finds go to a fresh work folder, so the seeds folder stays as it is;
# a crash, leak, sanitizer report or slow input is kept there and fails the run.
# Prints the coverage reached (libFuzzer's "cov:" edges), or the report of a finding.
# Usage: run_fuzzer.sh FUZZER SEEDS_DIR SECONDS WORK_DIR [MAX_LEN [TIMEOUT]]
# MAX_LEN bounds the inputs libFuzzer makes (default 4096 bytes), TIMEOUT the
# seconds one input may take before it counts as a finding (default 20).
set -uo pipefail
fuzzer=$1 seeds=$2 seconds=$3 work=$4 max_len=${5:-4096} timeout=${6:-20}
rm -rf "$work"
mkdir -p "$work/corpus"
corpora=("$work/corpus")
if [ -d "$seeds" ]; then
  corpora+=("$seeds")
else
  echo "warning: $seeds does not exist; fuzzing from an empty corpus"
fi
# A raised MAX_LEN is open from the start: libFuzzer would otherwise grow its
# length limit too slowly to reach it within a short run.
len_control=100
if [ "$max_len" -gt 4096 ]; then len_control=0; fi
"$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -len_control="$len_control" \
  -timeout="$timeout" -print_final_stats=1 \
  -artifact_prefix="$work/" "${corpora[@]}" >"$work/log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  # The report runs from the first error line to the shadow-memory map.
  sed -n '/ERROR\|runtime error/,$p' "$work/log" | sed '/^Shadow bytes around/,$d' | head -120
  echo "$(basename "$fuzzer") failed ($status); input and full log in $work"
  exit "$status"
fi
grep -E 'INITED|DONE' "$work/log"
