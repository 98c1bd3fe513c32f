#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time each, starting from the
# seeds in fuzz/seeds/<name> (copied into a working corpus). Fails when a target
# finds a crash, a hang, a leak or an allocation beyond the limit; the input is
# left in BUILD/fuzz-artifacts/ to be fixed and kept under fuzz/regressions/.
# At the end it prints each target's coverage: the last edge (cov) and feature
# (ft) counts libFuzzer reported, with the runs made.
# Usage: scripts/run-fuzzers.sh BUILD SECONDS
set -euo pipefail
build=${1:?build directory}
seconds=${2:?seconds per target}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

status=0
summary=()
for target in render_fuzz attributes_fuzz control_fuzz picture_fuzz repaint_fuzz; do
  program="$build/fuzz/$target"
  [ -x "$program" ] || { echo "run-fuzzers: $program was not built" >&2; status=1; continue; }
  name=${target%_fuzz}
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  [ -d "$root/fuzz/seeds/$name" ] && cp -n "$root/fuzz/seeds/$name"/* "$corpus"/ 2>/dev/null || true
  [ -d "$root/fuzz/regressions/$name" ] && cp -n "$root/fuzz/regressions/$name"/* "$corpus"/ 2>/dev/null || true
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=1024
           -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts")
  [ "$name" = render ] || [ "$name" = control ] && options+=(-dict="$root/fuzz/markup.dict")
  [ "$name" = picture ] && options=("${options[@]/-max_len=8192/-max_len=65536}")
  echo "== $target for ${seconds}s"
  if ! QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$program" "${options[@]}" "$corpus" > "$build/fuzz-$name.log" 2>&1; then
    echo "run-fuzzers: $target failed; its input is in $artifacts" >&2
    tail -n 40 "$build/fuzz-$name.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$build/fuzz-$name.log" || true
  fi
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$build/fuzz-$name.log" | tail -n 1 || true)
  runs=$(grep -oE '^stat::number_of_executed_units: [0-9]+' "$build/fuzz-$name.log" | grep -oE '[0-9]+$' || true)
  summary+=("$(printf '%-16s %-26s runs: %s' "$target" "${coverage:-cov: ? ft: ?}" "${runs:-?}")")
done
echo "== coverage after ${seconds}s each"
printf '%s\n' "${summary[@]}"
exit $status
