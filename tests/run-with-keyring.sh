#!/bin/sh
# run-with-keyring.sh PROGRAM [ARGS...]: runs PROGRAM on a private session bus
# with an unlocked Secret Service keyring, in a scratch HOME.
set -u
home=$(mktemp -d)
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c '
printf kesu-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
"$@"
status=$?
# The daemon leaves the session behind and would outlive it: end the one
# serving the keyring now (a test may have restarted it).
pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets 2>/dev/null |
      sed -n "s/^(uint32 \([0-9]*\),)\$/\1/p")
[ -n "$pid" ] && kill "$pid"
exit $status' _ "$@"
status=$?
rm -rf "$home"
exit $status
