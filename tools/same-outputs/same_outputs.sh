#!/usr/bin/env bash
# Outputs that a change of the code's layout must leave as they are: carom-sim on 240 fixed shots (every
# stroke kind, cloth, tip, elevation, break and frame output), the headless self-check's lines and the
# AI bench's plans and evaluation counts.
#
#   tools/same-outputs/same_outputs.sh write BUILD_DIR OUT_DIR    run the programs of a build, keep the outputs
#   tools/same-outputs/same_outputs.sh compare OUT_A OUT_B        compare two such folders (exit 1 on a difference)
#
# In the comparison wall-clock figures (ms, fps, seconds, frames) are masked. The self-check's match
# against zu differs between two runs of the same program (its strength follows a timed calibration), so
# its lines are shown but not counted as a difference.
set -u
usage() { sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; }

write() {
    local B=$1 O=$2
    for p in tools/carom-sim/carom-sim app/carom tools/carom-ai-bench/carom-ai-bench; do
        [ -x "$B/$p" ] || { echo "$B/$p is missing: build the tree first" >&2; exit 2; }
    done
    mkdir -p "$O"
    python3 - "$B" > "$O/sim.txt" <<'PY'
import random, subprocess, sys
B = sys.argv[1]
r = random.Random(12345)
out = []
for i in range(240):
    args = [B + "/tools/carom-sim/carom-sim"]
    if i % 5 == 0:
        args += ["--layout", "break", "--cue", str(r.randint(0, 1))]
        if i % 10 == 0:
            args += ["--break"]
    else:
        pts = []
        while len(pts) < 3:
            p = (round(r.uniform(-1.35, 1.35), 4), round(r.uniform(-0.64, 0.64), 4))
            if all((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 > 0.0036 for q in pts):
                pts.append(p)
        args += ["--balls", ";".join("%s,%s" % p for p in pts), "--cue", str(r.randint(0, 1))]
    args += ["--aim-deg", str(round(r.uniform(-180, 180), 3))]
    if i % 3 == 0:
        args += ["--bar", str(round(r.uniform(0.05, 1.0), 3))]
    else:
        args += ["--speed", str(round(r.uniform(0.3, 9.0), 3))]
    args += ["--side", str(round(r.uniform(-0.5, 0.5), 3)), "--vert", str(round(r.uniform(-0.5, 0.5), 3))]
    if i % 4 == 0:
        args += ["--elev", str(round(r.uniform(0, 30), 2))]
    args += ["--cloth", r.choice(["fast", "normal", "slow"]), "--stroke", str(r.randint(0, 3)), "--judge"]
    if i % 7 == 0:
        args += ["--json", "--frames"]
    p = subprocess.run(args, capture_output=True, text=True)
    out.append("### " + " ".join(args[1:]) + "\n" + p.stdout + p.stderr + "rc=%d\n" % p.returncode)
sys.stdout.write("".join(out))
PY
    SDL_AUDIODRIVER=dummy "$B/app/carom" --headless --fixed-step --quit-after-frames=60000 -- \
        --autoplay=both --watchdog=800 > "$O/selfcheck.txt" 2>&1
    echo "rc=$?" >> "$O/selfcheck.txt"
    "$B/tools/carom-ai-bench/carom-ai-bench" --level=all --layouts=12 --seed=7 --threads=1 --json \
        > "$O/aibench.json" 2>&1
    echo "[같은 출력] $O"
}

compare() {
    local A=$1 B=$2 bad=0
    if cmp -s "$A/sim.txt" "$B/sim.txt"; then echo "carom-sim: the same bytes"; else
        echo "carom-sim: different"; diff "$A/sim.txt" "$B/sim.txt" | head -n 20; bad=1; fi
    mask() { sed -E 's/[0-9]+(\.[0-9]+)? ?(ms|fps|초|프레임)/N\2/g; s/(m0|목표|짐작) [0-9.]+/\1 N/g' "$1"; }
    # The lines from the start of the match against zu to its end.
    zu() { awk '/^\[시험 10\]/{z=1} z{print NR": "$0} /예비 스트록 설정은 사람 값으로/{z=0}' "$1"; }
    local d
    d=$(diff <(mask "$A/selfcheck.txt" | awk '/^\[시험 10\]/{z=1} !z{print} /예비 스트록 설정은 사람 값으로/{z=0}') \
             <(mask "$B/selfcheck.txt" | awk '/^\[시험 10\]/{z=1} !z{print} /예비 스트록 설정은 사람 값으로/{z=0}'))
    if [ -z "$d" ]; then echo "self-check: the same lines outside the match against zu (timings masked)"; else
        echo "self-check: different"; printf '%s\n' "$d" | head -n 20; bad=1; fi
    if ! diff -q <(mask "$A/selfcheck.txt" | zu /dev/stdin) <(mask "$B/selfcheck.txt" | zu /dev/stdin) >/dev/null; then
        echo "self-check, the match against zu (varies from run to run):"
        diff <(mask "$A/selfcheck.txt" | zu /dev/stdin) <(mask "$B/selfcheck.txt" | zu /dev/stdin) | head -n 12
    fi
    keys() {
        python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print([(l["level"],l["found"],l["recheck"],l["played"],l["fast_evals"],l["exact_evals"]) for l in d["levels"]])' "$1"
    }
    if [ "$(keys "$A/aibench.json")" = "$(keys "$B/aibench.json")" ]; then
        echo "carom-ai-bench: the same plans and evaluation counts"; else
        echo "carom-ai-bench: different"; keys "$A/aibench.json"; keys "$B/aibench.json"; bad=1; fi
    return $bad
}

case "${1:-}" in
    write) [ $# -eq 3 ] || { usage; exit 2; }; write "$2" "$3" ;;
    compare) [ $# -eq 3 ] || { usage; exit 2; }; compare "$2" "$3"; exit $? ;;
    --help | -h) usage ;;
    *) usage; exit 2 ;;
esac
