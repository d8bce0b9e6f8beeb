#!/usr/bin/env bash
# Runs the game and another small SDL 2 game (Sopwith, a side-scrolling biplane game packaged
# in Debian) at the same time in one Xvfb screen, with SDL's software renderer, and prints for
# both the frames per second, the CPU share of one core and the peak memory, each as the median
# of several rounds, with the game's figures as ratios to the other's from the same rounds.
#
#   bench/desktop/side_by_side.sh [level|title|startup] [options]
#     level    the game in 1-1 with a player running right, the other game in its first level
#     title    both on their title screens
#     startup  exec to the first frame on screen, one program after the other (not at once)
#   --rounds N    rounds (5)          --seconds S  seconds measured per round (15)
#   --busy N      N busy loops run meanwhile, to measure a loaded machine (0)
#   --build DIR   the build folder (build)
#
# "fps" counts presents: the game does not present a picture that did not change, so a still
# screen (the between-level card after a fall, most of the title) shows fewer. "loop_fps" is
# the game's own frame rate in the level: it runs a fixed number of frames (60 a second of the
# round), and the rate is those frames over the time from the first present to the last (the
# picture scrolls to the end, and the time the game takes to quit is left out). CPU is counted from the first present to
# the end. Run as root, or with sopwith and xvfb already installed.
set -euo pipefail
cd "$(dirname "$0")/../.."

mode=level rounds=5 seconds=15 busy=0 build=build
if [[ $# -gt 0 && $1 != --* ]]; then mode=$1; shift; fi
while [[ $# -gt 0 ]]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "side_by_side.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
case $mode in level|title|startup) ;; *) echo "side_by_side.sh: unknown mode '$mode'" >&2; exit 2 ;; esac

other=/usr/games/sopwith
if [[ ! -x $other ]] || ! command -v Xvfb >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends sopwith xvfb >/dev/null
fi
game=$build/kestrin
shim=$PWD/$build/bench/desktop/present_counter.so
[[ -x $game ]] || { echo "side_by_side.sh: no $game: build the target kestrin first" >&2; exit 1; }
[[ -f $shim ]] || cmake --build "$build" --target present_counter >/dev/null

work=$(mktemp -d /tmp/side_by_side.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The game's base pack, made from the ROM the build writes.
user=$work/user
mkdir -p "$user"
cp "$build/kestrin-classic.nes" "$user/baserom.nes"
printf '70: press ui_accept\n75: release ui_accept\n' >"$work/accept.input"
"$game" --headless --frames 200 --user-dir "$user" --input "$work/accept.input" >/dev/null 2>&1
# Running right through the level, jumping now and then, so the picture scrolls every frame.
{
  echo "1: press run_0"
  echo "1: press move_right_0"
  for ((f = 30; f < 60 * 600; f += 45)); do echo "$f: press jump_0"; echo "$((f + 25)): release jump_0"; done
} >"$work/run.input"

# One Xvfb for everything.
for ((d = 90; d < 190; d++)); do [[ -e /tmp/.X11-unix/X$d ]] || break; done
Xvfb ":$d" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$d ]] && break; sleep 0.05; done
export DISPLAY=:$d SDL_RENDER_DRIVER=software

for ((i = 0; i < busy; i++)); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done

# run OUT SECONDS COMMAND...: one measured run of a program.
run() {
  local out=$1 secs=$2
  shift 2
  env LD_PRELOAD="$shim" PRESENT_COUNTER_OUT="$out" PRESENT_COUNTER_SECONDS="$secs" "$@" >/dev/null 2>&1 || true
}

frames=$((seconds * 60))
case $mode in
  level) game_cmd=("$game" --user-dir "$user" --scene Scenes/Levels/KTR1/World1/1-1 --input "$work/run.input" --frames "$frames")
         other_cmd=("$other" -n) ;;
  title) game_cmd=("$game" --user-dir "$user" --frames "$frames")
         other_cmd=("$other") ;;
  startup) game_cmd=("$game" --user-dir "$user" --frames 1)
           other_cmd=("$other" -n) ;;
esac

for ((r = 0; r < rounds; r++)); do
  if [[ $mode == startup ]]; then
    run "$work/game.txt" 0 "${game_cmd[@]}"
    run "$work/other.txt" 0.05 "${other_cmd[@]}"
  else
    run "$work/game.txt" "$((seconds * 2))" "${game_cmd[@]}" &
    a=$!
    run "$work/other.txt" "$seconds" "${other_cmd[@]}" &
    b=$!
    wait "$a" "$b"
  fi
done

# Medians of each figure, and of the ratios round by round.
awk -v mode="$mode" -v rounds="$rounds" -v busy="$busy" -v frames="$frames" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  FNR == 1 { file++ }
  /^first_present_s/ {
    n[file]++
    for (k = 1; k < NF; k += 2) v[file, $k, n[file]] = $(k + 1)
    if (file == 1) v[1, "loop_fps", n[1]] = v[1, "last_present_s", n[1]] > 0 ? (frames - 1) / v[1, "last_present_s", n[1]] : 0
  }
  END {
    split("first_present_s loop_fps fps cpu_percent max_rss_mb", names, " ")
    printf "%s, %d rounds, %d busy loops (medians; ratio = game / other, round by round)\n", mode, rounds, busy
    printf "%-16s %10s %10s %10s\n", "figure", "game", "other", "ratio"
    for (q = 1; q <= 5; q++) {
      name = names[q]
      if (mode == "startup" && name != "first_present_s" && name != "max_rss_mb") continue
      if (name == "loop_fps" && mode != "level") continue
      if (name == "loop_fps") {
        # The other game has no frame count of its own here: its presents stand in for it.
        m = n[1] < n[2] ? n[1] : n[2]
        for (i = 1; i <= m; i++) { g[i] = v[1, "loop_fps", i]; o[i] = v[2, "fps", i]; ratio[i] = o[i] > 0 ? g[i] / o[i] : 0 }
        for (i = 1; i <= m; i++) { g2[i] = g[i]; o2[i] = o[i] }
        printf "%-16s %10.3f %10.3f %10.3f\n", name, median(g2, m), median(o2, m), median(ratio, m)
        continue
      }
      m = n[1] < n[2] ? n[1] : n[2]
      for (i = 1; i <= m; i++) {
        g[i] = v[1, name, i]; o[i] = v[2, name, i]
        ratio[i] = o[i] > 0 ? g[i] / o[i] : 0
      }
      for (i = 1; i <= m; i++) { g2[i] = g[i]; o2[i] = o[i] }
      printf "%-16s %10.3f %10.3f %10.3f\n", name, median(g2, m), median(o2, m), median(ratio, m)
    }
  }' "$work/game.txt" "$work/other.txt"
