#!/usr/bin/env bash
# Runs one test program beside a real Orca screen reader: a private X server
# with a window manager, a private session bus (with its accessibility bus and
# a login keyring, unlocked as a desktop session has it),
# a private PulseAudio whose only output is a null sink, speech-dispatcher
# speaking with espeak-ng into it, and Orca writing its debug file. The
# program finds that file in KESU_ORCA_LOG once Orca has said it is on.
#
# Everything runs in a fresh folder with its own HOME and XDG folders, and,
# where the system allows it, in its own process namespace: Orca refuses to
# start while another Orca of the same user runs, and the namespace hides the
# others from it (and ends every process of the run with it).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
self="$here/$(basename "$0")"

if [ "${1:-}" != "--inside" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/kesu-orca.XXXXXX")
  keep=${KESU_ORCA_KEEP:-}
  cleanup() {
    if [ -n "$keep" ]; then
      echo "Orca's files are kept in $work" >&2
    else
      rm -rf "$work"
    fi
  }
  trap cleanup EXIT
  mkdir -p "$work/home" "$work/runtime" "$work/pulse" "$work/data/orca" "$work/config" "$work/cache"
  chmod 700 "$work/runtime" "$work/pulse"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data"
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse" PULSE_SERVER="unix:$work/pulse/native"
  # Orca and the accessibility bus read GSettings; no dconf, nothing kept.
  export GSETTINGS_BACKEND=memory
  export LC_ALL=C.UTF-8 LANG=C.UTF-8
  unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

  # No sound icons (they would need GStreamer to reach a sound card); speech only.
  cat >"$work/data/orca/user-settings.conf" <<'EOF'
{
  "general": {"enableSound": false, "enableSpeech": true, "enableBraille": false,
              "enableTutorialMessages": false},
  "profiles": {"default": {"profile": ["Default", "default"], "enableSound": false,
                           "enableBraille": false, "enableTutorialMessages": false}},
  "pronunciations": {},
  "keybindings": {}
}
EOF
  # Orca opens its debug file block-buffered: what it just said could sit in
  # the buffer until more is logged. Each line is written out as it comes.
  cat >"$work/data/orca/orca-customizations.py" <<'EOF'
from orca import debug
if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
EOF

  inner=(bash -c '"$@"; exit $?' _ "$here/../run-x11.sh" dbus-run-session -- "$self" --inside "$work" "$@")
  status=0
  if unshare --pid --fork --mount-proc --kill-child true 2>/dev/null; then
    unshare --pid --fork --mount-proc --kill-child "${inner[@]}" || status=$?
  else
    "${inner[@]}" || status=$?
  fi
  if [ "$status" -ne 0 ] && [ -f "$work/orca.out" ]; then
    echo "--- Orca's own output" >&2
    tail -n 20 "$work/orca.out" >&2
  fi
  exit "$status"
fi

# Inside the X server and the session bus.
shift
work=$1
shift
pulse_pid=
orca_pid=
keyring_pid=
# Orca may take its time over SIGTERM: it gets five seconds.
stop() {
  local pid
  for pid in $orca_pid $pulse_pid $keyring_pid; do
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop EXIT

# Without it, Kesu's first use of the keyring would have one made, behind a
# password prompt that takes the focus.
printf kesu-orca | gnome-keyring-daemon --unlock --components=secrets >/dev/null
keyring_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets 2>/dev/null |
  sed -n "s/^(uint32 \([0-9]*\),)\$/\1/p")

pulseaudio --daemonize=no --system=false --disallow-exit --exit-idle-time=-1 --use-pid-file=no -n \
  --load="module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  --load="module-null-sink sink_name=silence" >"$work/pulseaudio.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 200); do
  pactl info >/dev/null 2>&1 && break
  if ! kill -0 "$pulse_pid" 2>/dev/null; then
    echo "PulseAudio did not start:" >&2
    cat "$work/pulseaudio.log" >&2
    exit 1
  fi
  sleep 0.1
done
pactl info >/dev/null

# speech-dispatcher is started by Orca's first words, in this environment.
export KESU_ORCA_LOG="$work/orca.debug"
orca --debug-file "$KESU_ORCA_LOG" >"$work/orca.out" 2>&1 &
orca_pid=$!
# Orca is ready once it has spoken its first words.
for _ in $(seq 600); do
  grep -q "SPEECH OUTPUT: 'Screen reader on" "$KESU_ORCA_LOG" 2>/dev/null && break
  if ! kill -0 "$orca_pid" 2>/dev/null; then
    echo "Orca did not start:" >&2
    cat "$work/orca.out" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "SPEECH OUTPUT: 'Screen reader on" "$KESU_ORCA_LOG" 2>/dev/null; then
  echo "Orca did not speak within 60 s; its last lines:" >&2
  tail -n 20 "$KESU_ORCA_LOG" >&2
  exit 1
fi

"$@"
