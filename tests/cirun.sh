#!/usr/bin/env bash
# CI's own test, without running CI:
#   bash tests/cirun.sh WORK [--fail | --lost-summary]
# Runs .ci/run with cmake, npm, apt-get and dpkg-query faked by
# tests/planted/fakeci.sh (first on PATH, from WORK/bin), one package
# missing, and planted skip summaries in two workflows' output. It must:
# - install the missing package (apt-get update, then install), then the
#   page's npm packages with no browser;
# - run each preset of `.ci/run --plan` as a workflow, in that order, with
#   CI=true in its environment, the reproducible one told that the first
#   release is here;
# - just before the last workflow, list the tests skipped so far: those of
#   the workflow with one skip ("Why 1 test was skipped:") and of the one
#   with several (some said by a test of its own, after ctest's "3: "),
#   each reason with its count, and nothing else.
# With --fail, the third workflow fails: .ci/run must then exit non-zero,
# running no workflow after it; so with --lost-summary, where the third
# ends with ctest's summary and no summary of its skips after it, as when a
# test takes ctest's log from under it. Exits 1 showing what differs.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
work=$1
fail=${2:-}
rm -rf "$work" && mkdir -p "$work/bin" "$work/said"
for tool in cmake npm apt-get dpkg-query; do
  install -m 755 "$root/tests/planted/fakeci.sh" "$work/bin/$tool"
done
read -ra presets <<<"$(bash "$root/.ci/run" --plan | sed -n 's/^presets //p')"
if ((${#presets[@]} < 4)); then
  echo "cirun: .ci/run --plan names fewer than 4 presets: ${presets[*]}" >&2
  exit 1
fi
first=${presets[0]}
second=${presets[1]}
last=${presets[-1]}
read -r missing _ <<<"$(bash "$root/pkg/packages" ci)"

cat >"$work/said/$first" <<'EOF'
100% tests passed, 0 tests failed out of 120

Total Test time (real) =   1.00 sec
Why 1 test was skipped:
    1 × no pseudo-terminal here [posix_openpt: errno 2]

100% tests passed, 0 tests failed out of 120
    7 × a line like a reason, after the list
EOF
cat >"$work/said/$second" <<'EOF'
3: Why 3 tests were skipped:
3:     2 × web_firefox skipped: apt-get install firefox-esr, then configure again
3:     1 × quiet: no reason given
3: 
3: 100% tests passed, 0 tests failed out of 40
Why 12 tests were skipped:
   12 × these split names are ordinary files on POSIX systems

100% tests passed, 0 tests failed out of 300
EOF
cat >"$work/said/$last" <<'EOF'
Why 1 test was skipped:
    1 × the last workflow's own reason, which ends the output
EOF

failing=""
case $fail in
--fail) failing=${presets[2]} ;;
--lost-summary)
  # ctest's summary, and none of the skips' after it.
  failing=${presets[2]}
  printf '100%% tests passed, 0 tests failed out of 9\n\nTotal Test time (real) =   1.00 sec\n' >"$work/said/$failing"
  ;;
esac
planted=$failing
[[ $fail == --lost-summary ]] && planted=""
# CI's own settings cleared, since the suite runs inside CI too: each must
# come from .ci/run.
status=0
env -u CI -u DEBIAN_FRONTEND -u PUPPETEER_SKIP_DOWNLOAD -u TRAKCUT_REPRODUCIBLE_FIRST \
  PATH="$work/bin:$PATH" FAKECI="$work" FAKECI_MISSING="$missing" \
  FAKECI_FAIL="$planted" bash "$root/.ci/run" >"$work/out" 2>&1 || status=$?

# What each program was asked, in order, and in which environment.
{
  for what in update "install -y --no-install-recommends $missing"; do
    echo "apt-get $what | CI= DEBIAN_FRONTEND=noninteractive"
  done
  echo "npm ci --prefix web --no-audit --no-fund | CI= PUPPETEER_SKIP_DOWNLOAD=1"
  for preset in "${presets[@]}"; do
    first_release=""
    [[ $preset == reproducible ]] && first_release=here
    echo "cmake --workflow --preset $preset | CI=true TRAKCUT_REPRODUCIBLE_FIRST=$first_release"
    [[ $preset == "$failing" ]] && break
  done
} >"$work/calls.expected"
grep -v '^dpkg-query ' "$work/calls" >"$work/calls.made" || true

# The list of skipped tests, up to the step that follows it.
awk '/^=== \.ci\/run: the tests skipped so far, and why / { on = 1; next }
  on && /^=== / { print "then: " $0; exit } on' "$work/out" |
  sed 's/ ([0-9:]*)$//' >"$work/skipped.made"
if [[ -n $failing ]]; then
  : >"$work/skipped.expected"
else
  cat >"$work/skipped.expected" <<EOF
  $first: 1 × no pseudo-terminal here [posix_openpt: errno 2]
  $second: 2 × web_firefox skipped: apt-get install firefox-esr, then configure again
  $second: 1 × quiet: no reason given
  $second: 12 × these split names are ordinary files on POSIX systems
then: === .ci/run: cmake --workflow --preset $last
EOF
fi

wrong=0
if [[ -n $failing ]] && ((status == 0)); then
  echo "cirun: .ci/run exited 0 though the workflow $failing failed" >&2
  wrong=1
elif [[ -z $failing ]] && ((status != 0)); then
  echo "cirun: .ci/run exited $status" >&2
  wrong=1
fi
for part in calls skipped; do
  if ! diff -u "$work/$part.expected" "$work/$part.made" >"$work/$part.diff"; then
    echo "cirun: .ci/run's $part differ from those expected:" >&2
    cat "$work/$part.diff" >&2
    wrong=1
  fi
done
if ((wrong)); then
  echo "cirun: .ci/run's output:" >&2
  cat "$work/out" >&2
  exit 1
fi
if [[ -n $failing ]]; then
  echo "cirun: .ci/run stopped at the workflow $failing, which failed"
else
  echo "cirun: .ci/run ran its ${#presets[@]} workflows as planned"
fi
