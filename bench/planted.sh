#!/usr/bin/env bash
# The page section's own check: bash bench/planted.sh [PAGE.html]
# Plants faults where the page's section of the benchmark must find them,
# and exits 1, saying which, when it does not:
#
# - floors that do less than the job (bench/floor.js bent by sed: the
#   tracks stored, not deflated; the replaced track left out of the image
#   saved, of 143,360 bytes and of 819,200; every track marked as
#   differing, unread; the 1 GiB entry never inflated; the differing
#   tracks marked as used but never copied; every track of the shelf taken
#   as one version, unhashed; the Disk image saved as the merge, unmerged):
#   bench/page.mjs must refuse each, naming its job, in Chromium, running
#   that job alone;
# - times files of a page 1.3 times its floor's time, and of one at its
#   floor: timed_row, as page_rows calls it, must print NO for the first,
#   against the target of 1.2, and yes for the second.
#
# The page is build-wasm's by default; it is not built here.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
page=$(realpath "${1:-$root/build-wasm/site/trakcut.html}")
. "$root/bench/compare.sh"
. "$root/bench/rows.sh"
. "$root/bench/page.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 143360 /dev/urandom >"$work/GAME.DSK"
failed=0

# A floor bent by the sed script $2: the floor of job $1.
plant() {
  local job=$1 floor=$work/floor-$1.js
  sed "$2" "$root/bench/floor.js" >"$floor"
  if cmp -s "$floor" "$root/bench/floor.js"; then
    echo "planted: the $job floor's lines are no longer in bench/floor.js: $2" >&2
    failed=1
    return
  fi
  if BENCH_JOBS=$job node "$root/bench/page.mjs" chromium "$page" "$root/web" "$work/GAME.DSK" 1 "$work/out" \
    "$floor" 2>"$work/said"; then
    echo "planted: a $job floor that does less than the job was not refused" >&2
    failed=1
  elif grep -q "the $job floor made other output than the page" "$work/said"; then
    echo "planted: refused, as it should be: $(grep -A2 "the $job floor" "$work/said" | tr -s ' ' | paste -sd' ')"
  else
    echo "planted: the $job floor failed otherwise:" >&2
    cat "$work/said" >&2
    failed=1
  fi
}
# The planted floors are bundled from $work, where fflate is found through
# web/node_modules as for the floor itself.
plant cut 's|level: 6 }|level: 0 }|'
plant save 's|whole.set(bytes, n \* tracksize);||'
plant bigsave 's|whole.set(bytes, n \* tracksize);||'
plant compare "s|differs(image.bytes, other, n) ? 'differs' : 'same'|'differs'|"
plant 1gib 's|offset < from + compressed|offset < from|; s|if (have < bytes.length) await writer.close();|await reader.cancel();|; s|if (have < bytes.length) throw|if (have < 0) throw|'
plant useall 's|for (const n of differ) patched.set(track(other.bytes, n), n \* tracksize);||'
plant shelf20 's|const h = hash(words\[row\].subarray(.*$|const h = 0;|'
plant merge 's|for (let n = 0; n < trackcount; ++n) bytes.set(versions\[n\].common|if (false) bytes.set(versions[0].common|'

# The verdicts on the page's rows: 30 rounds of a floor's 10 ms, give or
# take 5%, against a page at 1.3 times and at 1 times its floor's time.
for slowdown in 1.3 1.0; do
  awk -v k="$slowdown" 'BEGIN {srand(41); for (i = 0; i < 30; i++) {
      f = 1e7 * (0.95 + 0.1 * rand()); printf "%d %d\n", f * k * (0.98 + 0.04 * rand()), f }}' \
    >"$work/times"
  judged=$(timed_row planted "$work/times" 1 2 "$page_job_most" | awk '{print $NF}')
  want=$([[ $slowdown == 1.3 ]] && echo NO || echo yes)
  if [[ $judged == "$want" ]]; then
    echo "planted: a page $slowdown times its floor's time is judged $judged against <= $page_job_most"
  else
    echo "planted: a page $slowdown times its floor's time is judged $judged, not $want" >&2
    failed=1
  fi
done
# A job whose times never came: no target holds, however its rows are made.
for made in "timed_row planted $work/none 1 2 $page_job_most" "page_ms_row planted $work/none 20"; do
  judged=$($made | awk '{print $NF}')
  if [[ $judged == NO ]]; then
    echo "planted: a job not measured is judged NO ($made)"
  else
    echo "planted: a job not measured is judged $judged, not NO ($made)" >&2
    failed=1
  fi
done
exit "$failed"
