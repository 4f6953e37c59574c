#!/usr/bin/env bash
# Builds everything, the tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer (GCC, Debug at -O1, in build-asan) and runs every
# test. Any sanitizer report fails its test and so the run.
# Leak detection is off: Qt and fontconfig keep allocations to the end of the
# process on purpose, which LeakSanitizer would report at every exit.
export VELISTO_BUILD_DIR="${VELISTO_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-asan}"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
configure_and_build -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVELISTO_SANITIZE=ON
cd "$BUILD"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure -j "$JOBS" --timeout 300
