#!/usr/bin/env bash
# Regenerates the README's pictures of the progress dialog from the program
# itself: docs/progress-dialog.png (the light theme) and
# docs/progress-dialog-dark.png (the dark one).
#
# Builds ozrin-batch and the two helpers it needs (the default preset), starts
# an X server of its own (Xvfb) with GTK steered as the window tests steer it,
# makes a batch of three sample clips in a temporary HOME, and runs
# `ozrin-batch --ui=desktop` on it once for each theme (GTK_THEME=Adwaita, then
# Adwaita:dark). Each time ozr_window_picture waits for the dialog's window
# and for its bar to be part way, and writes the window's picture; then Esc
# cancels the batch. Everything it started ends with it.
set -euo pipefail
cd "$(dirname "$0")/.."

# The dialog's window is titled "Ozrin: " and the preset's name.
preset="H.264 1080p"
title="Ozrin: $preset"
# Accent pixels in the picture before it is taken: the bar some way along (a
# full bar holds about 1800 of them at the window's width, and the focus ring
# of Cancel a few hundred while it shows).
min_accent=800

cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target ozrin-batch ozr_window_picture ozrin_test_pattern_clip
build=build/default
batch=$build/examples/ozrin-batch
picture=$build/tests/support/ozr_window_picture
make_clip=$build/tests/examples/ozrin_test_pattern_clip
for program in Xvfb xdotool; do
  command -v "$program" >/dev/null || { echo "screenshot.sh: $program is not installed (scripts/bootstrap.sh)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ozrin-screenshot-XXXXXX")
xvfb_pid=
batch_pid=
cleanup() {
  for pid in $batch_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display itself and reports its number when ready.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/displayfd" </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
number=
read -r -t 30 number <"$work/displayfd" || true
[ -n "$number" ] || { echo "screenshot.sh: Xvfb did not report a display" >&2; exit 1; }

# A plain, quiet desktop: the X11 back end, cairo drawing without OpenGL,
# settings in memory, no accessibility bus and no session bus of the user's.
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export GDK_BACKEND=x11 GSK_RENDERER=cairo GDK_DEBUG=gl-disable GSETTINGS_BACKEND=memory GTK_A11Y=none NO_AT_BRIDGE=1
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
export HOME="$work/home"
mkdir -p "$HOME" "$work/media"

# Three clips, long enough that the bar is seen part way: two with a picture
# (the same pattern under two names) and one with sound only.
"$make_clip" "$work/media/interview.mov" 30 1920 1080
cp "$work/media/interview.mov" "$work/media/b-roll.mov"
"$make_clip" "$work/media/voice-over.wav" 30 0 0

# shoot THEME OUT.png
shoot() {
  local theme=$1 out=$2
  rm -f "$work/media"/*.mp4
  GTK_THEME=$theme "$batch" --ui=desktop --preset "$preset" --jobs 1 \
    "$work/media/interview.mov" "$work/media/b-roll.mov" "$work/media/voice-over.wav" \
    >"$work/batch.out" 2>"$work/batch.err" &
  batch_pid=$!
  if ! "$picture" "$DISPLAY" "$title" "$out" --min-accent "$min_accent"; then
    cat "$work/batch.err" >&2
    exit 1
  fi
  local window
  window=$(xdotool search --name "^$title\$" | head -n 1)
  [ -n "$window" ] && xdotool windowfocus --sync "$window" key Escape
  local status=0
  wait "$batch_pid" || status=$?
  batch_pid=
  if [ "$status" -ne 130 ]; then
    echo "screenshot.sh: ozrin-batch ended with $status, not 130 (cancelled)" >&2
    cat "$work/batch.out" "$work/batch.err" >&2
    exit 1
  fi
}

shoot Adwaita docs/progress-dialog.png
shoot Adwaita:dark docs/progress-dialog-dark.png
