#!/usr/bin/env bash
# Runs one test program against a private PulseAudio server. Its microphone is
# a pipe named by KESU_TEST_MICROPHONE (16 kHz mono s16le), so the test can
# speak into it; with --no-microphone the server has no input device at all.
set -eu

microphone=yes
if [ "${1:-}" = "--no-microphone" ]; then
  microphone=no
  shift
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kesu-pulse.XXXXXX")
pulse_pid=
cleanup() {
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/runtime" "$work/pulse"
chmod 700 "$work/runtime" "$work/pulse"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config"
export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse"
export PULSE_SERVER="unix:$work/native"
unset KESU_TEST_MICROPHONE

modules=(--load="module-native-protocol-unix socket=$work/native auth-anonymous=1")
if [ "$microphone" = yes ]; then
  modules+=(--load="module-pipe-source source_name=kesu_microphone file=$work/microphone format=s16le rate=16000 channels=1")
  export KESU_TEST_MICROPHONE="$work/microphone"
fi

# -n: none of the system's default modules. Run as root (as CI does), the
# server warns and carries on as a per-user server with --system=false.
pulseaudio --daemonize=no --system=false --disallow-exit --exit-idle-time=-1 --use-pid-file=no -n \
  "${modules[@]}" >"$work/pulseaudio.log" 2>&1 &
pulse_pid=$!

for _ in $(seq 100); do
  if pactl info >/dev/null 2>&1; then
    break
  fi
  if ! kill -0 "$pulse_pid" 2>/dev/null; then
    echo "PulseAudio did not start:" >&2
    cat "$work/pulseaudio.log" >&2
    exit 1
  fi
  sleep 0.1
done
pactl info >/dev/null

"$@"
