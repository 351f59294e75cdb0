#!/bin/sh
# Runs a test against a private X server (Xvfb) of its own, in a throwaway home, so that
# its input goes through the server as a person's does. With CORVEL_TEST_BUSY=1 every
# core is kept busy for as long as the test runs (the "_loaded" twin of a test).
set -e
scratch=$(mktemp -d)
busy=""
cleanup() {
  [ -n "$busy" ] && kill $busy 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
# A test ended from outside (ctest's timeout) takes its server and busy loops with it.
child=""
trap '[ -n "$child" ] && kill "$child" 2>/dev/null; exit 143' TERM INT HUP
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/home/.local/share" \
  XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The server picks a free display and writes its number once it accepts clients. Its
# screen is CORVEL_TEST_SCREEN ("1280x720") when set.
mkfifo "$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 "${CORVEL_TEST_SCREEN:-1600x1000}x24" -nolisten tcp 3>"$scratch/displayfd" \
  >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
read -r display <"$scratch/displayfd"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

if [ "${CORVEL_TEST_BUSY:-0}" != 0 ]; then
  for _ in $(seq "$(nproc)"); do
    # Each loop also ends once this script is gone, even when it was killed outright
    # (SIGKILL runs no trap), so no busy loop outlives its test.
    sh -c 'i=0; while :; do i=$((i + 1)); if [ $i -ge 200000 ]; then i=0; kill -0 "$1" 2>/dev/null || exit 0; fi; done' busy $$ &
    busy="$busy $!"
  done
fi
"$@" &
child=$!
wait "$child"
