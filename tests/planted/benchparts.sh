#!/usr/bin/env bash
# The bench's parts, each on planted input: bash tests/planted/benchparts.sh
# compare|interleave WORK
# - compare: bench/compare.sh's figures on fixed numbers, exactly: the
#   median, quartiles and standard error of stats, median, the per-cycle
#   ratios of two columns, and each verdict, at its edges too.
# - interleave: bench/interleave.c, built in WORK, running commands that each
#   log their name: every command runs once a cycle, warm-up included, after
#   the -r files are removed; one line of times a cycle; the order shuffled
#   afresh each cycle, the same for a seed and another for another seed; a
#   command that fails stops it.
# Exits 1 naming each figure or run that differs.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
part=$1
work=$2
wrong=0
# expect WHAT GOT WANTED: says so, and counts it, when GOT is not WANTED.
expect() {
  if [[ $2 != "$3" ]]; then
    printf '%s: got "%s", not "%s"\n' "$1" "$2" "$3" >&2
    wrong=1
  fi
}

compare() {
  # shellcheck source-path=SCRIPTDIR source=../../bench/compare.sh
  . "$root/bench/compare.sh"
  # 1 to 100 in a scrambled order; four; one; numbers that sort apart as
  # text and as numbers.
  local hundred
  hundred=$(awk 'BEGIN { for (i = 1; i <= 100; i++) print i * 37 % 101 }')
  expect "stats of 1..100" "$(stats <<<"$hundred")" "50.5 25.75 75.25 4.95"
  expect "stats of 4 1 3 2" "$(printf '%s\n' 4 1 3 2 | stats)" "2.5 1.75 3.25 0.75"
  expect "stats of 7" "$(stats <<<7)" "7 7 7 0"
  expect "stats of 1e3 20 3.5" "$(printf '%s\n' 1e3 20 3.5 | stats)" \
    "20 11.75 510 287.665"
  expect "median of 1..100" "$(median <<<"$hundred")" "50.5"
  expect "median of 4 1 3 2" "$(printf '%s\n' 4 1 3 2 | median)" "2.5"

  mkdir -p "$work"
  printf '%s\n' "100 50 200" "90 30 300" >"$work/planted.times"
  expect "ratios of column 2 to 1" "$(ratios "$work/planted.times" 2 1 | paste -sd' ')" \
    "0.5 0.333333"
  expect "ratios of column 3 to 2" "$(ratios "$work/planted.times" 3 2 | paste -sd' ')" \
    "4 10"

  # ratio, standard error, target: the verdict. Two standard errors below
  # the target, even just, is yes; as far above, and more, NO; between, near.
  local ratio se target wanted
  while read -r ratio se target wanted; do
    expect "verdict on $ratio ± $se against $target" "$(verdict "$ratio" "$se" "$target")" "$wanted"
  done <<'EOF'
0.9 0.05 1.01 yes
1.5 0.25 2 yes
1.2 0.05 1.01 NO
2.01 0.25 1.5 NO
2 0.25 1.5 near
1.01 0.01 1.01 near
1.3 0.125 1.5 near
EOF
}

interleave() {
  if [[ $work == *' '* ]]; then
    echo "benchparts: the folder '$work' has a space, which would split a command" >&2
    exit 1
  fi
  rm -rf "$work" && mkdir -p "$work" && cd "$work"
  cc -O2 -o interleave "$root/bench/interleave.c"
  # mark NAME: logs its name to $MARKS, and a split file left by the run
  # before, then leaves one.
  cat >mark <<'EOF'
#!/bin/sh
[ -e GAME00.p6 ] && echo "$1 found GAME00.p6" >>"$MARKS"
echo "$1" >>"$MARKS"
: >GAME00.p6
EOF
  chmod +x mark
  local cycles=30 warmup=2 seed
  for seed in 1 1again 2; do
    MARKS=$work/marks.$seed ./interleave -c $cycles -w $warmup -r 'GAME*.p6' \
      -s "${seed%again}" "$work/mark a" "$work/mark b" "$work/mark c" >times.$seed
  done
  expect "lines of times" "$(awk 'NF == 3 && $1 > 0 && $2 > 0 && $3 > 0' times.1 | wc -l)" \
    "$cycles"
  expect "runs of each command" "$(sort marks.1 | uniq -c | awk '{print $2 "=" $1}' | paste -sd' ')" \
    "a=32 b=32 c=32"
  # Each cycle's order, one a line: every command once in each.
  paste -d '' - - - <marks.1 >orders.1
  paste -d '' - - - <marks.2 >orders.2
  expect "cycles that run each command once" "$(grep -cxE 'abc|acb|bac|bca|cab|cba' orders.1)" \
    "$((cycles + warmup))"
  expect "orders seen in $((cycles + warmup)) cycles" "$(sort -u orders.1 | wc -l)" 6
  expect "the orders of seed 1, again" "$(cat marks.1again)" "$(cat marks.1)"
  if cmp -s orders.1 orders.2; then
    echo "seeds 1 and 2 gave the same orders" >&2
    wrong=1
  fi
  local status=0
  MARKS=$work/marks.false ./interleave -c 3 "$work/mark a" false 2>said || status=$?
  expect "a failing command's status" "$status" 1
  expect "a failing command's message" "$(cat said)" "interleave: false failed"
}

case $part in
compare) compare ;;
interleave) interleave ;;
*)
  echo "benchparts: compare or interleave, not '$part'" >&2
  exit 2
  ;;
esac
if ((wrong)); then
  exit 1
fi
echo "benchparts: bench's $part as expected"
