#!/usr/bin/env bash
# CPU use of the game on screens where nothing moves, in a 1280 x 576 window under Xvfb with Mesa's
# software renderer, and the time from start to the first frame.
#
#   bench/idle_screens/idle_cpu.sh [--build DIR] [--seconds N] [--warmup N] [SCREEN...]
#
# SCREEN is any of: first (the first screen), practice (the aiming table of a practice game), lobby (the
# online lobby of a guest, on a local carom-server), room (a member's room page, waiting for a second
# player), startup (time to the first frame and to the tenth). Without one, all of them. Each screen runs
# in a fresh player folder; after the warm-up (6 s by default) the user and system time of the game
# process (all its threads) and of the X server are read from /proc over N seconds (20 by default) and
# printed as % of one core.
#
# Needs Xvfb (package xvfb) and a built tree (build/release by default); nothing is installed here.
set -u
BUILD=build/release
SECONDS_RUN=20
WARMUP=6
SCREENS=()
usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; }
number() {  # option value: a whole number of seconds
    case "$2" in
        '' | *[!0-9]*) echo "$1 값이 잘못됐어요: ${2:-없음}"; usage; exit 2 ;;
    esac
}
while [ $# -gt 0 ]; do
    case "$1" in
        --build) [ $# -ge 2 ] || { usage; exit 2; }; BUILD=$2; shift 2 ;;
        --seconds) number "$1" "${2:-}"; SECONDS_RUN=$2; shift 2 ;;
        --warmup) number "$1" "${2:-}"; WARMUP=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        first|practice|lobby|room|startup) SCREENS+=("$1"); shift ;;
        *) echo "알 수 없는 인자: $1"; usage; exit 2 ;;
    esac
done
[ ${#SCREENS[@]} -gt 0 ] || SCREENS=(startup first practice lobby room)

CAROM=$BUILD/app/carom
SERVER=$BUILD/server/carom-server
missing=()
command -v Xvfb >/dev/null || missing+=("Xvfb (apt-get install xvfb)")
[ -x "$CAROM" ] || missing+=("$CAROM (cmake --build --preset release)")
for s in "${SCREENS[@]}"; do
    if [ "$s" = lobby ] || [ "$s" = room ]; then
        [ -x "$SERVER" ] || missing+=("$SERVER (cmake --build --preset release)")
        break
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "[idle] 없는 것: ${missing[*]}"
    exit 2
fi

WORK=$(mktemp -d)
XVFB_PID=
SERVER_PID=
GAME_PID=
cleanup() {
    for p in $GAME_PID $SERVER_PID $XVFB_PID; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# One X server for every screen, on a display number it picks itself.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
DISP=$(head -n 1 "$WORK/display")
[ -n "$DISP" ] || { echo "[idle] Xvfb 가 뜨지 않았어요"; exit 1; }
export DISPLAY=":$DISP"
export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1
echo "[idle] Xvfb $DISPLAY, $SECONDS_RUN 초씩, 준비 $WARMUP 초"

ticks() {  # user + system clock ticks of process $1, all its threads
    awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}
HZ=$(getconf CLK_TCK)

# Waits up to $2 seconds for the text $3 in the file $1.
wait_for() {
    local i=0
    while [ $i -lt $(($2 * 10)) ]; do
        grep -q "$3" "$1" 2>/dev/null && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# Samples the running game: prints one line for screen $1.
sample() {
    local name=$1 g0 x0 g1 x1 threads
    sleep "$WARMUP"
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
        echo "[idle] $name: 게임이 먼저 끝났어요 (기록 $WORK/$name.log)"
        return 1
    fi
    g0=$(ticks "$GAME_PID"); x0=$(ticks "$XVFB_PID")
    sleep "$SECONDS_RUN"
    g1=$(ticks "$GAME_PID"); x1=$(ticks "$XVFB_PID")
    threads=$(ls "/proc/$GAME_PID/task" 2>/dev/null | wc -l)
    awk -v n="$name" -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v hz="$HZ" -v s="$SECONDS_RUN" -v t="$threads" \
        'BEGIN { printf "[idle] %-9s carom %6.1f %%  Xvfb %5.1f %%  (%d threads)\n", n, 100 * g / hz / s,
                 100 * x / hz / s, t }'
}

stop_game() {
    kill "$GAME_PID" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=
}

# Starts the game in a fresh player folder $1 with the user arguments that follow.
start_game() {
    local name=$1
    shift
    mkdir -p "$WORK/$name"
    XDG_DATA_HOME="$WORK/$name" "$CAROM" --size=1280x576 -- "$@" >"$WORK/$name.log" 2>&1 &
    GAME_PID=$!
}

start_server() {
    [ -n "$SERVER_PID" ] && return 0
    "$SERVER" --listen 127.0.0.1:0 --plain --db "$WORK/server.db" >"$WORK/server.log" 2>&1 &
    SERVER_PID=$!
    wait_for "$WORK/server.log" 20 "ws://127" || { echo "[idle] 서버가 뜨지 않았어요"; return 1; }
    URL=$(grep -o 'ws://127\.0\.0\.1:[0-9]*' "$WORK/server.log" | head -n 1)
}

status=0
for s in "${SCREENS[@]}"; do
    case "$s" in
        startup)
            # Wall time of a run that draws its first frame and quits, and of one that runs 10 frames (by
            # then the table's bake has ended), five runs each, the median printed; each includes the
            # shutdown. Then the X connection and a GL context alone (glxinfo, where it is installed).
            median_run() {  # frames
                local times=() i t0 t1
                for i in 1 2 3 4 5; do
                    mkdir -p "$WORK/startup$1_$i"
                    t0=$(date +%s.%N)
                    XDG_DATA_HOME="$WORK/startup$1_$i" "$CAROM" --size=1280x576 --quit-after-frames="$1" \
                        >"$WORK/startup.log" 2>&1
                    t1=$(date +%s.%N)
                    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
                done
                printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
            }
            line="[idle] startup   첫 프레임 $(median_run 1) s, 10 프레임 $(median_run 10) s"
            if command -v glxinfo >/dev/null; then
                gt=()
                for i in 1 2 3 4 5; do
                    t0=$(date +%s.%N)
                    glxinfo -B >/dev/null 2>&1
                    t1=$(date +%s.%N)
                    gt+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
                done
                line="$line; glxinfo -B $(printf '%s\n' "${gt[@]}" | sort -n | sed -n 3p) s"
            fi
            echo "$line"
            ;;
        first)
            start_game first
            sample first || status=1
            stop_game
            ;;
        practice)
            start_game practice --vs=practice
            sample practice || status=1
            stop_game
            ;;
        lobby)
            # A guest with no open room waits in the lobby.
            start_server || { status=1; continue; }
            start_game lobby --online-server="$URL" --online-guest
            sample lobby || status=1
            stop_game
            ;;
        room)
            # A member who opens a room and waits there for a second player.
            start_server || { status=1; continue; }
            CAROM_ONLINE_PW=secret12 start_game room --online-server="$URL" --online-auto=idle::run
            if ! wait_for "$WORK/room.log" 60 "자동 실행 · 방에 1명"; then
                echo "[idle] room: 방이 열리지 않았어요 (기록 $WORK/room.log)"
                cat "$WORK/room.log"
                status=1
            else
                sample room || status=1
            fi
            stop_game
            ;;
    esac
done
exit $status
