#!/usr/bin/env bash
# Runs one test program on a private X server with a small window manager,
# on a screen of KESU_X11_SCREEN (width x height x depth) when set.
set -eu
export QT_QPA_PLATFORM=xcb
screen=${KESU_X11_SCREEN:-1920x1080x24}
# The test starts once the window manager has announced itself on the root
# window (_NET_SUPPORTING_WM_CHECK); a window mapped before that is never managed.
exec xvfb-run -a -s "-screen 0 $screen" bash -c '
openbox >/dev/null 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if ! kill -0 "$wm" 2>/dev/null || [ "$tries" -gt 600 ]; then
        echo "openbox did not come up" >&2
        exit 1
    fi
    sleep 0.05
done
"$@"' _ "$@"
