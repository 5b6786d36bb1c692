#!/bin/sh
# The end-to-end check of online play: a game server on loopback and two scripted players, alice and
# bob, who log in (registering on the first run), meet in a room and let the automatic player shoot for
# them until more than six results have been played; each then quits with exit status 0.
#
#   app/online_end_to_end.sh CAROM CAROM_SERVER [WORK_DIR]
#
# Exit status 0 when both players exited 0 after more than six results, 1 otherwise.
set -u
CAROM=$1
SERVER=$2
WORK=${3:-$(mktemp -d)}
mkdir -p "$WORK"
# A fresh start: no accounts, no player files from an earlier run.
rm -rf "$WORK/server.db" "$WORK/server.db-wal" "$WORK/server.db-shm" "$WORK/alice" "$WORK/bob" "$WORK"/*.log
export SDL_AUDIODRIVER=dummy
SERVER_PID=
ALICE_PID=
fail() {
    echo "[종단 점검] 실패: $*"
    for p in $ALICE_PID $SERVER_PID; do kill "$p" 2>/dev/null; done
    exit 1
}
# Waits up to $2 seconds for the text $3 in the file $1.
wait_for() {
    i=0
    while [ $i -lt $(($2 * 10)) ]; do
        grep -q "$3" "$1" 2>/dev/null && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

"$SERVER" --listen 127.0.0.1:0 --plain --db "$WORK/server.db" > "$WORK/server.log" 2>&1 &
SERVER_PID=$!
wait_for "$WORK/server.log" 20 "기다리는 중" || fail "서버가 뜨지 않았어요"
URL=$(grep -o 'ws://127\.0\.0\.1:[0-9]*' "$WORK/server.log" | head -n 1)
[ -n "$URL" ] || fail "서버 주소를 읽지 못했어요"
echo "[종단 점검] 서버 $URL"

run_player() {
    XDG_DATA_HOME="$WORK/$1" CAROM_ONLINE_PW=secret12 "$CAROM" --headless --fixed-step -- \
        --online-server="$URL" --online-auto="$1::run" --online-bot --online-quit-after=6 > "$WORK/$1.log" 2>&1
}
run_player alice &
ALICE_PID=$!
wait_for "$WORK/alice.log" 60 "자동 실행 · 방에 1명" || fail "alice 의 방이 열리지 않았어요"
run_player bob
BOB=$?
wait "$ALICE_PID"
ALICE=$?
ALICE_PID=
kill "$SERVER_PID" 2>/dev/null
wait "$SERVER_PID" 2>/dev/null
SERVER_PID=
for who in alice bob; do
    got=$(grep -o '결과 [0-9]*개를 받아 끝내요' "$WORK/$who.log" | grep -o '[0-9]*' | head -n 1)
    echo "[종단 점검] $who: 결과 ${got:-0}개를 받고 끝냄, $(grep -c '^\[온라인\] 샷 [0-9]* 끝' "$WORK/$who.log")개 재생"
    [ "${got:-0}" -gt 6 ] || fail "$who 가 결과 여섯 개를 넘기지 못했어요 (기록 $WORK/$who.log)"
done
[ "$ALICE" -eq 0 ] || fail "alice 의 종료 상태 $ALICE"
[ "$BOB" -eq 0 ] || fail "bob 의 종료 상태 $BOB"
echo "[종단 점검] 통과"
