#!/usr/bin/env bash
# Installs the missing Debian packages, builds, starts the local shop server
# and then the application; the server stops when the application ends.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
configure_and_build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Start Velisto on a virtual display instead:" >&2
    echo "  xvfb-run -a $ROOT/scripts/run.sh" >&2
    exit 1
fi

# The local shop server, unless the shop host setting points elsewhere.
SHOP_PORT="${VELISTO_SHOP_PORT:-8470}"
SHOP_PID=""
if [ -z "${VELISTO_SHOP_HOST:-}" ]; then
    export VELISTO_SHOP_HOST="127.0.0.1:$SHOP_PORT"
    "$BUILD/shop/velisto-shop" --port "$SHOP_PORT" &
    SHOP_PID=$!
    trap 'kill "$SHOP_PID" 2>/dev/null || true' EXIT
fi
export QTWEBENGINE_DISABLE_SANDBOX=1
"$BUILD/app/velisto"
