#!/usr/bin/env bash
# Start-up benchmark (not a test): the release game from its launch to a playable start screen
# (brannoc --exit-when-playable), against a bare SDL2 window with an OpenGL ES 3 context that
# clears and presents its first frame (built by this script from the source below). The game runs
# three ways: against a local development server (brannoc-server --dev), against a dead server (a
# closed port), and without any server. Each game run is a later start (the data folder of a
# first, untimed start), so the terms panel and the account creation of a very first start are
# not in it.
#
# Each way runs RUNS times (default 10), each game run followed by a run of the bare window, both
# timed as whole processes (launch to exit, on bash's microsecond clock), so that the machine's
# drift reaches both alike. Printed per way: the medians of the walls; "beyond the show", the
# game's wall less the loading screen's minimum time (the least time the design keeps the loading
# screen up, as the game logs it; a start-up whose work does not fit in it shows the excess
# here); and that against the bare window's wall, pair by pair (median, min, max). "Playable" is
# the first frame in which a tap on the start overlay would reach it, which is while the cover
# that hid the scene switch is still fading out (it lets taps through as it goes).
#
# Needs the release build: cmake --preset release && cmake --build --preset release. Uses the
# display in DISPLAY, else starts a virtual one (Xvfb); the software renderer, like the tests.
#   bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
LC_NUMERIC=C  # $EPOCHREALTIME with a decimal point
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-10}"
work=$(mktemp -d)
server_pid=
xvfb_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  fifo="$work/display"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r display_number <"$fifo"
  export DISPLAY=":$display_number"
fi
export LIBGL_ALWAYS_SOFTWARE=1

cat >"$work/first_frame.cpp" <<'SOURCE'
// first_frame: a bare SDL2 window with an OpenGL ES 3 context that clears and presents its first
// frame, then exits. The floor that the game's start-up is compared with.
#include <SDL.h>
#include <GLES3/gl3.h>

#include <cstdio>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "first_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("first frame", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "first_frame: %s\n", SDL_GetError());
    return 1;
  }
  glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  glFinish();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
SOURCE
c++ -O2 -std=c++20 "$work/first_frame.cpp" $(pkg-config --cflags --libs sdl2 glesv2) -o "$work/first_frame"

# A local development server on a free port.
mkdir -p "$work/server/bundles/Linux"
"$build/server/brannoc-server" --dev --listen 127.0.0.1:0 --content "$build/share/brannoc/resources" \
  --bundles "$work/server/bundles" --secret-file "$work/server/secret.key" --settings-version 1 \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do grep -q "listening on" "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.out")
ca="$work/server/brannoc-dev-ca.pem"
dead_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The wall time of one run of the command, in seconds (its output in $work/out).
wall() {
  local start=$EPOCHREALTIME
  "$@" >"$work/out" 2>&1 || return 1
  local end=$EPOCHREALTIME
  python3 -c "print(f'{$end - $start:.6f}')"
}

# RUNS runs of the game command, each followed by one of the bare window; prints the medians.
measure() {
  local name="$1"; shift
  local pairs=() game bare
  for _ in $(seq 1 "$runs"); do
    game=$(wall "$@") || { echo "$name: failed"; tail -5 "$work/out"; return 1; }
    cp "$work/out" "$work/game.out"
    bare=$(wall "$work/first_frame") || { echo "$name: the bare window failed"; tail -5 "$work/out"; return 1; }
    pairs+=("$game,$bare")
  done
  local clock show
  clock=$(sed -n 's/.*startup: playable after \([0-9.]*\) s.*/\1/p' "$work/game.out" | tail -1)
  show=$(sed -n "s/.*the loading screen's minimum time \([0-9.]*\) s.*/\1/p" "$work/game.out" | tail -1)
  if [ -z "$clock" ] || [ -z "$show" ]; then echo "$name: the game logged no start-up line"; tail -5 "$work/game.out"; return 1; fi
  python3 - "$name" "$clock" "$show" "${pairs[@]}" <<'EOF'
import statistics, sys
name, clock, show = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
pairs = [tuple(float(x) for x in p.split(",")) for p in sys.argv[4:]]
game = [g for g, _ in pairs]
bare = [b for _, b in pairs]
ratio = [(g - show) / b for g, b in pairs]
med = statistics.median
print(f"{name:20s} wall median {med(game):.3f} s (min {min(game):.3f}, max {max(game):.3f}); "
      f"bare window {med(bare):.3f} s (min {min(bare):.3f}, max {max(bare):.3f}); n={len(pairs)}")
print(f"{'':20s} beyond the show ({show:.3f} s): median {med(game) - show:.3f} s, {med(ratio):.2f} x the bare window "
      f"pair by pair (min {min(ratio):.2f}, max {max(ratio):.2f}); game clock at playable {clock:.3f} s")
EOF
}

game=("$build/game/brannoc" --exit-when-playable --data-dir)
for kind in online dead offline; do mkdir -p "$work/data-$kind"; done
online=(--server "https://127.0.0.1:$port/api/" --server-ca "$ca")
dead=(--server "https://127.0.0.1:$dead_port/api/" --server-ca "$ca")
# The first start of each folder, untimed: the bot accepts the terms (and the account is made).
first=("$build/game/brannoc" --headless --bot --frames 400 --data-dir)
"${first[@]}" "$work/data-online" "${online[@]}" >/dev/null 2>&1
"${first[@]}" "$work/data-dead" "${dead[@]}" >/dev/null 2>&1
"${first[@]}" "$work/data-offline" >/dev/null 2>&1

uptime
measure "game, local server" "${game[@]}" "$work/data-online" "${online[@]}"
measure "game, dead server" "${game[@]}" "$work/data-dead" "${dead[@]}"
measure "game, no server" "${game[@]}" "$work/data-offline"
