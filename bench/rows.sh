# shellcheck shell=bash
# The rows of bench/run's table, sourced by bench/run and bench/page.sh after
# bench/compare.sh: a row's columns, and a timed row, whose ratio, quartiles
# and standard error come from a times file that bench/interleave.c or
# bench/page.mjs wrote (a line a cycle or round, nanoseconds, a column a
# command).

# The median seconds of column $2 of the times file $1.
seconds() { awk -v c="$2" '{print $c / 1e9}' "$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
# yes or NO: whether a figure is at most the target.
holds() { awk -v v="$1" -v most="$2" 'BEGIN {print (v <= most) ? "yes" : "NO"}'; }
duration() {
  awk -v s="$1" -v unit="$2" \
    'BEGIN {if (unit == "s") printf "%.3f s", s; else printf "%.3f ms", s * 1000}'
}
row() { printf '%-40s %10s %10s %6s %13s %7s %7s %5s\n' "$@"; }
# A row for a times file that is missing or empty: nothing was measured,
# so no target holds. Returns 0 when it printed one.
unmeasured() {
  [[ -s $2 ]] && return 1
  row "$1" "not measured" "" "" "" "" "${3:+<= $3}" "${3:+NO}"
}
header() { row measure trakcut other ratio p25-p75 "+-se" target holds; }
# A timed row: label, times file, the two columns set against each other,
# the target (empty for none) and the unit of the times (ms or s).
timed_row() {
  local label=$1 times=$2 a=$3 b=$4 most=$5 unit=${6:-ms} r p25 p75 se
  unmeasured "$label" "$times" "$most" && return
  read -r r p25 p75 se <<<"$(ratios "$times" "$a" "$b" | stats)"
  row "$label" "$(duration "$(seconds "$times" "$a")" "$unit")" \
    "$(duration "$(seconds "$times" "$b")" "$unit")" "$(printf %.3f "$r")" \
    "$(printf '%.3f-%.3f' "$p25" "$p75")" "$(printf '%.4f' "$se")" \
    "${most:+<= $most}" "${most:+$(verdict "$r" "$se" "$most")}"
}
