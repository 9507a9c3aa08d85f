#!/usr/bin/env bash
# Runs a test program on a virtual X server of its own with a real window manager (openbox):
# stacking, focus and modality only show there, not offscreen.
#
#   stacking.sh PROGRAM [ARGS...]
#
# The tools come from scripts/deps.sh; a missing one fails the test. Only an X server that
# cannot be started at all skips it, saying why.
set -u
for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing (scripts/deps.sh installs it)"
        exit 1
    fi
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients, so tests
# running side by side never share a display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.1
done
display=$(head -n1 "$work/display" 2>/dev/null)
if [ -z "$display" ]; then
    echo "SKIP: no X server could be started here: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
    exit 0
fi
export DISPLAY=":$display"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "FAIL: openbox did not start on $DISPLAY: $(cat "$work/openbox.log")"
    exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
