#!/usr/bin/env bash
# The page's section of the benchmark: the page's jobs timed against their
# floors (bench/page.mjs, bench/floor.js) in headless Chromium and Firefox,
# and what each part of the page weighs (bench/weigh.mjs). Sourced by
# bench/run, which calls page_measure while it measures and page_rows and
# page_notes as it prints its table; run on its own, it measures a page
# already built and prints the page's rows alone, with the system they ran
# on:
#
#   bash bench/page.sh [PAGE.html [MODULE.wasm]]   # ROUNDS=60 by default
#
# With BENCH_JOBS=useall,bigsave,shelf20,shelf200,merge it measures the
# mending and the shelf alone and prints their rows (bench/page.mjs runs
# the jobs BENCH_JOBS names).
#
# (the page and module of build-wasm by default). Exits 1, as bench/run
# does, when it can't measure: a browser missing, or a floor whose output is
# not the page's.

# The most the page may weigh, in KiB: room for a sound zip reader and no
# more. The module's own bound.
page_most_kib=224
module_most_kib=48
# The targets for a job of the page against its floor, as ratios.
page_job_most=1.2
page_huge_most=1.5
# The page's times of old, in milliseconds, held in Chromium.
page_cut_ms=30 page_batch_ms=1000 page_huge_ms=1000 page_compare_ms=50 page_save_ms=30
# The mending and the shelf's jobs: their times, in milliseconds, held in
# both browsers, and their ratios to their floors shown beside.
page_mend_jobs=(useall bigsave shelf20 shelf200 merge)
declare -A page_mend_ms=([useall]=20 [bigsave]=30 [shelf20]=100 [shelf200]=1000 [merge]=50)
declare -A page_mend_label=(
  [useall]="use all"
  [bigsave]="save 800 KiB"
  [shelf20]="shelf of 20"
  [shelf200]="shelf of 200"
  [merge]="merge of 20"
)
page_browsers=(chromium firefox)
page_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Measures the page PAGE (with its module MODULE) on IMAGE, ROUNDS rounds a
# job, into the folder OUT: OUT/BROWSER-JOB.times, OUT/weights, the
# module's size and the rounds.
page_measure() {
  local page=$1 module=$2 image=$3 rounds=$4 out=$5 browser
  mkdir -p "$out"
  for browser in "${page_browsers[@]}"; do
    echo "bench/page.sh: the page in $browser against its floors, $rounds rounds a job" >&2
    node "$page_root/bench/page.mjs" "$browser" "$page" "$page_root/web" "$image" "$rounds" "$out"
  done
  node "$page_root/bench/weigh.mjs" "$page" "$module" "$page_root/web" >"$out/weights"
  stat -c %s "$module" >"$out/module"
  echo "$rounds" >"$out/rounds"
}

kib() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1024}'; }
# The page's median time in the times file $1, in milliseconds.
page_ms() { awk -v s="$(seconds "$1" 1)" 'BEGIN {printf "%.1f ms", s * 1000}'; }
# A row of the page's own time in Chromium: label, times file, the target
# in milliseconds.
page_time_row() {
  local m
  unmeasured "page, Chromium: $1" "$2" "$3 ms" && return
  m=$(page_ms "$2")
  row "page, Chromium: $1" "$m" "" "" "" "" "<= $3 ms" "$(holds "${m% ms}" "$3")"
}

# A row of the page's own time: label, times file, the target in
# milliseconds; the quartiles its rounds' times, in milliseconds.
page_ms_row() {
  local median p25 p75
  unmeasured "$1" "$2" "$3 ms" && return
  read -r median p25 p75 _ <<<"$(awk '{print $1 / 1e6}' "$2" | stats)"
  row "$1" "$(printf '%.1f ms' "$median")" "" "" "$(printf '%.1f-%.1f' "$p25" "$p75")" "" \
    "<= $3 ms" "$(holds "$median" "$3")"
}

# The rows of the mending and the shelf, from what page_measure left in
# OUT: each job against its floor, then its time.
page_mend_rows() {
  local out=$1 browser name label
  for browser in "${page_browsers[@]}"; do
    label=$([[ $browser == chromium ]] && echo Chromium || echo Firefox)
    for name in "${page_mend_jobs[@]}"; do
      timed_row "page, $label: ${page_mend_label[$name]}, vs floor" "$out/$browser-$name.times" 1 2 ""
    done
    for name in "${page_mend_jobs[@]}"; do
      page_ms_row "page, $label: ${page_mend_label[$name]}" "$out/$browser-$name.times" "${page_mend_ms[$name]}"
    done
  done
}

# The page's rows of the table, from what page_measure left in OUT.
page_rows() {
  local out=$1 browser name bytes label
  for browser in "${page_browsers[@]}"; do
    label=$([[ $browser == chromium ]] && echo Chromium || echo Firefox)
    timed_row "page, $label: cut, vs floor" "$out/$browser-cut.times" 1 2 "$page_job_most"
    timed_row "page, $label: compare, vs floor" "$out/$browser-compare.times" 1 2 "$page_job_most"
    timed_row "page, $label: save, vs floor" "$out/$browser-save.times" 1 2 "$page_job_most"
    timed_row "page, $label: 1 GiB entry, vs floor" "$out/$browser-1gib.times" 1 2 "$page_huge_most"
  done
  page_mend_rows "$out"
  # The page's own times, held to their targets of old in Chromium.
  page_time_row "click to zip" "$out/chromium-cut.times" "$page_cut_ms"
  page_time_row "100 images in one batch" "$out/chromium-batch.times" "$page_batch_ms"
  page_time_row "1 GiB entry, to verdict" "$out/chromium-1gib.times" "$page_huge_ms"
  page_time_row "compare, choice to strip" "$out/chromium-compare.times" "$page_compare_ms"
  page_time_row "save a patched image" "$out/chromium-save.times" "$page_save_ms"
  row "page, Firefox: 100 images in one batch" "$(page_ms "$out/firefox-batch.times")" "" "" "" "" "" ""
  row "page: trakcut.wasm (KiB)" "$(kib "$(cat "$out/module")")" "" "" "" "" \
    "<= $module_most_kib" "$(holds "$(kib "$(cat "$out/module")")" "$module_most_kib")"
  while read -r bytes name; do
    case $name in
    "the page") row "page: trakcut.html (KiB)" "$(kib "$bytes")" "" "" "" "" \
      "<= $page_most_kib" "$(holds "$(kib "$bytes")" "$page_most_kib")" ;;
    "trakcut.wasm, as base64") row "page: trakcut.wasm, as base64 (KiB)" "$(kib "$bytes")" "" "" "" "" "" "" ;;
    *) row "page: ${name:0:32} (KiB)" "$(kib "$bytes")" "" "" "" "" "" "" ;;
    esac
  done <"$out/weights"
}

# The footnote to the page's rows, from what page_measure left in OUT.
page_notes() {
  echo "(page rows: the page and its floor (bench/floor.js: the least work for"
  echo " the same output) timed in turn in one headless browser, not pinned,"
  echo " $(cat "$1/rounds") rounds a job, the 1 GiB entry and the shelf of 200 a quarter as"
  echo " many (5 at least);"
  echo " trakcut and other: the page's and the floor's medians; ratio: the median of"
  echo " the per-round ratios; a row of the page's time alone: its median and its"
  echo " rounds' quartiles, in ms; the page's parts in KiB, as esbuild's metafile"
  echo " gives them, add up to trakcut.html)"
}

# The page's module, where bench/run builds it, beside the page's folder.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  export LC_ALL=C
  . "$page_root/bench/compare.sh"
  . "$page_root/bench/rows.sh"
  page=$(realpath "${1:-$page_root/build-wasm/site/trakcut.html}")
  module=$(realpath "${2:-$(dirname "$page")/../trakcut.wasm}")
  missing=()
  for tool in node chromium firefox-esr; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [[ -d $page_root/web/node_modules/puppeteer-core ]] || missing+=("web/node_modules")
  [[ -f $page ]] || missing+=("$page")
  if ((${#missing[@]})); then
    echo "bench/page.sh: missing ${missing[*]}" >&2
    exit 1
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  head -c 143360 /dev/urandom >"$work/GAME.DSK"
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  page_measure "$page" "$module" "$work/GAME.DSK" "${ROUNDS:-60}" "$work/page"
  os=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}")
  echo "system: ${os:-$(uname -s)}, $(uname -m), Linux $(uname -r), $(nproc) cores"
  echo "browsers: $(chromium --version 2>/dev/null | head -1); $(firefox-esr --version 2>/dev/null)"
  echo "load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
  header
  if [[ -n ${BENCH_JOBS:-} ]]; then page_mend_rows "$work/page"; else page_rows "$work/page"; fi
  page_notes "$work/page"
fi
