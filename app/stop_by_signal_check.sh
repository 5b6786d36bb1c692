#!/bin/sh
# A run that a signal stops ends as closing its window does: the game settings are saved and the
# program ends, within a few seconds, with 128 + the signal's number.
#
#   app/stop_by_signal_check.sh CAROM SIGNAL STATUS WORK_DIR [CAROM OPTIONS...]
#
# Exit status 0 when the run ended in time with STATUS and had written its settings, 1 otherwise.
set -u
CAROM=$1
SIG=$2
WANT=$3
WORK=$4
shift 4
rm -rf "$WORK"
mkdir -p "$WORK"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
XDG_DATA_HOME="$WORK" "$CAROM" "$@" > "$WORK/out.log" 2>&1 &
PID=$!
fail() {
    echo "[신호 점검] 실패: $*"
    cat "$WORK/out.log"
    kill -KILL $PID 2>/dev/null
    exit 1
}
# The handler is the program's first step, so a signal during start-up ends the run just as well;
# two seconds let the game screen reach its frames first.
sleep 2
kill -0 $PID 2>/dev/null || fail "신호를 보내기 전에 끝났어요"
kill -s "$SIG" $PID
i=0
while kill -0 $PID 2>/dev/null; do
    [ $i -ge 50 ] && fail "SIG$SIG 뒤 5초가 지나도 끝나지 않았어요"
    sleep 0.1
    i=$((i + 1))
done
wait $PID
rc=$?
[ "$rc" -eq "$WANT" ] || fail "끝 상태 $rc (기다린 값 $WANT)"
[ -f "$WORK/carom/u4_settings.cfg" ] || fail "게임 설정을 저장하지 않았어요"
echo "[신호 점검] SIG$SIG: 상태 $rc, 설정 저장됨"
