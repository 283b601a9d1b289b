#!/usr/bin/env bash
# The benchmark's own test, quick: bash tests/planted/bench.sh WORK [CYCLES]
# Times bench/floor.c against a planted copy of it made 5% slower
# (tests/planted/slowfloor.c), interleaved by bench/interleave.c in a fresh
# directory as bench/run's main rows are, and judges the ratio with
# bench/run's own comparison (bench/compare.sh) against a target of 1.01:
# the planted copy must come out NO. Exits 1, with its figures, when it
# does not.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
cycles=${2:-600}
slowdown=0.05 # the planted copy's, of the floor's time
target=1.01   # bench/run's for a tool at the floor
. "$root/bench/compare.sh"

rm -rf "$work" && mkdir -p "$work" && cd "$work"
cc -O2 -o floor "$root/bench/floor.c"
cc -O2 -o slowfloor "$root/tests/planted/slowfloor.c"
cc -O2 -o interleave "$root/bench/interleave.c"
head -c 143360 /dev/urandom >GAME.DSK

# The delay, from the floor's own median time.
./interleave -c 50 -r 'GAME*.p6' "$work/floor GAME.DSK GAME" >floor.times
floor_ns=$(median <floor.times)
delay=$(awk -v t="$floor_ns" -v s="$slowdown" 'BEGIN {printf "%d", t * s}')

# Pinned to one CPU, as bench/run pins it (real-time priority is left out:
# a test may not have it). Where the load leaves the verdict near, the
# measurement can't tell, and is made again, three times at most.
cpu=$(taskset -pc $$ | sed 's/.*[-,: ]//')
for ((try = 1; try <= 3; try++)); do
  PLANTED_DELAY_NS=$delay taskset -c "$cpu" ./interleave -c "$cycles" \
    -r 'GAME*.p6' "$work/floor GAME.DSK GAME" "$work/slowfloor GAME.DSK GAME" \
    >planted.times
  read -r r p25 p75 se <<<"$(ratios planted.times 2 1 | stats)"
  judged=$(verdict "$r" "$se" "$target")
  echo "planted vs floor: ratio $r (p25-p75 $p25-$p75, se $se) over $cycles" \
    "cycles, the floor $floor_ns ns, the delay $delay ns; <= $target: $judged"
  [[ $judged == near ]] || break
done
if [[ $judged != NO ]]; then
  echo "bench: a tool $slowdown slower than the floor (as a fraction of its" \
    "time) was not judged slower" >&2
  exit 1
fi
