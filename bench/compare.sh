# shellcheck shell=bash
# The benchmark's comparison, sourced by bench/run and by its own test
# (tests/planted/bench.sh): per-cycle ratios of two columns of a times file
# that bench/interleave.c wrote, their median, quartiles and standard error,
# and the verdict on a ratio against a target.

# The median, quartiles and standard error of the median of numbers, one a
# line: "median p25 p75 se". The standard error is half the distance between
# the values at ranks n/2 - sqrt(n)/2 and n/2 + sqrt(n)/2, which hold the
# median between them about two times in three whatever the distribution.
stats() {
  sort -g | awk '
    function at(p,  h, lo) {
      h = (NR - 1) * p + 1; lo = int(h)
      return lo >= NR ? v[NR] : v[lo] + (h - lo) * (v[lo + 1] - v[lo])
    }
    {v[NR] = $1}
    END {
      d = 0.5 / sqrt(NR)
      printf "%.6g %.6g %.6g %.6g\n", at(0.5), at(0.25), at(0.75),
        (at(0.5 + d) - at(0.5 - d)) / 2
    }'
}
median() { stats | cut -d' ' -f1; }
# Column $2 of the times file $1, per cycle, divided by column $3.
ratios() { awk -v a="$2" -v b="$3" '{print $a / $b}' "$1"; }
# yes, NO or near: whether a measured ratio $1, with its standard error $2,
# is at most the target $3: yes when it is two standard errors or more below
# the target, NO when as far above, and near when the measurement can't tell.
verdict() {
  awk -v v="$1" -v se="$2" -v most="$3" \
    'BEGIN {print (v + 2 * se <= most) ? "yes" : (v - 2 * se > most) ? "NO" : "near"}'
}
