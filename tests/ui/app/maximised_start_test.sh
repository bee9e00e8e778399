#!/usr/bin/env bash
# Starts the reader under Xvfb with a real window manager (openbox) and a fresh
# home, where nothing is stored, and reads the window's state with xprop: it
# must be maximised both ways.
set -euo pipefail
reader=$1
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 1; }
work=$(mktemp -d)
pids=()
# The reader writes its files while it ends: wait for every process before removing them.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" || true
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"
# The program keeps its files beside itself: run a copy in a folder of its own.
mkdir -p "$work/program" && cp "$(dirname "$reader")"/* "$work/program/" 2>/dev/null || true
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config \
  XDG_DATA_HOME=$work/home/.local/share QT_QPA_PLATFORM=xcb "$work/program/$(basename "$reader")" \
  >"$work/reader.log" 2>&1 &
pids+=($!)

for _ in $(seq 100); do
  window=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  if [ -n "$window" ]; then
    state=$(xprop -id "$window" _NET_WM_STATE)
    if grep -q _NET_WM_STATE_MAXIMIZED_VERT <<<"$state" && grep -q _NET_WM_STATE_MAXIMIZED_HORZ <<<"$state"; then
      sleep 2  # and it stays so once the browser view has started
      state=$(xprop -id "$window" _NET_WM_STATE)
      grep -q _NET_WM_STATE_MAXIMIZED_HORZ <<<"$state" && { echo "maximised: $state"; exit 0; }
    fi
  fi
  sleep 0.2
done
echo "FAIL: the window is not maximised: ${state:-no window}" >&2
cat "$work/reader.log" >&2
exit 1
