#!/usr/bin/env bash
# Runs every fuzz target of a build folder for a bounded time each.
# Usage: run.sh BUILD_DIR SECONDS
set -euo pipefail
dir=$1
secs=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0
found=0
for bin in "$dir"/fuzz_*; do
  [ -x "$bin" ] || continue
  found=1
  name=$(basename "$bin")
  corpus=$(mktemp -d)
  seeds="$here/corpus_${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  if ! "$bin" -max_total_time="$secs" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>"$corpus.log"; then
    tail -n 40 "$corpus.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$corpus.log" | tail -n 2
  fi
  rm -rf "$corpus" "$corpus.log"
done
((found)) || { echo "no fuzz targets in $dir"; exit 1; }
exit $status
