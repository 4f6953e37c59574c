#!/usr/bin/env bash
# Builds everything, the tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer (GCC, Debug at -O1, in build-asan) and runs every
# test. Any sanitizer report, a leak included, fails its test and so the run;
# fontconfig's caches, which Qt keeps to the end of the process, are the one
# leak let through (scripts/lsan.supp).
export VELISTO_BUILD_DIR="${VELISTO_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-asan}"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
configure_and_build -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVELISTO_SANITIZE=ON
cd "$BUILD"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure -j "$JOBS" --timeout 300
