#!/usr/bin/env bash
# Usage: ./scripts/fuzz.sh SECONDS
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan, in build-fuzz)
# and runs each one for SECONDS over its seed corpus fuzz/corpus/<target>/
# (which holds the inputs of every finding fixed so far) and the inputs it
# found in earlier runs (build-fuzz/corpus/<target>/). A crash, a sanitizer
# report or a broken invariant is a finding: the input is kept as
# build-fuzz/findings/<target>-crash-..., and the run fails.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELISTO_BUILD_DIR="${VELISTO_BUILD_DIR:-$ROOT/build-fuzz}"
source "$ROOT/scripts/common.sh"
EACH="${1:?usage: scripts/fuzz.sh SECONDS}"
install_missing_packages
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVELISTO_FUZZ=ON
cmake --build "$BUILD" -j "$JOBS" --target velisto-fuzzers

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$BUILD/findings"
passed=0
failed=()
while read -r target; do
    [ -z "$target" ] && continue
    mkdir -p "$BUILD/corpus/$target"
    log="$BUILD/findings/$target.log"
    echo "== fuzz_$target for ${EACH}s"
    if "$BUILD/fuzz/fuzz_$target" -max_total_time="$EACH" -print_final_stats=1 \
        -artifact_prefix="$BUILD/findings/$target-" \
        "$BUILD/corpus/$target" "$ROOT/fuzz/corpus/$target" >"$log" 2>&1; then
        passed=$((passed + 1))
        grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
    else
        failed+=("$target")
        tail -n 60 "$log"
        echo "FINDING in fuzz_$target (log: $log)"
    fi
done <"$BUILD/fuzz/fuzzers.txt"
echo "fuzz: ${passed} passed, ${#failed[@]} failed${failed:+ (${failed[*]})}"
[ "${#failed[@]}" -eq 0 ]
