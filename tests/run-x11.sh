#!/usr/bin/env bash
# Runs one test program on a private X server with a small window manager.
set -eu
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c 'openbox >/dev/null 2>&1 & sleep 0.5; "$@"' _ "$@"
