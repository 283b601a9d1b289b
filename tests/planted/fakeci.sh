#!/usr/bin/env bash
# CI's programs, faked for the CI script's own test (tests/cirun.sh), which
# copies this file as cmake, npm, apt-get and dpkg-query into a folder first
# on PATH. Each call is logged to $FAKECI/calls, with the settings of the
# environment that CI gives that program, and touches nothing else:
# - dpkg-query -W -f='${Status}' PACKAGE: every package is installed but
#   $FAKECI_MISSING;
# - cmake --workflow --preset PRESET: prints $FAKECI/said/PRESET, if there is
#   one, as the workflow's output (a planted skip summary, say), then fails
#   if PRESET is $FAKECI_FAIL.
set -euo pipefail
name=$(basename "$0")
case $name in
apt-get) env="DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}" ;;
npm) env="PUPPETEER_SKIP_DOWNLOAD=${PUPPETEER_SKIP_DOWNLOAD:-}" ;;
cmake) env="TRAKCUT_REPRODUCIBLE_FIRST=${TRAKCUT_REPRODUCIBLE_FIRST:-}" ;;
*) env="" ;;
esac
echo "$name $* | CI=${CI:-} $env" >>"$FAKECI/calls"
case $name in
dpkg-query)
  [[ ${!#} == "${FAKECI_MISSING:-}" ]] || printf 'install ok installed'
  ;;
cmake)
  if [[ $# != 3 || $1 != --workflow || $2 != --preset ]]; then
    echo "fake cmake: not a workflow: $*" >&2
    exit 2
  fi
  if [[ -f $FAKECI/said/$3 ]]; then
    cat "$FAKECI/said/$3"
  fi
  if [[ $3 == "${FAKECI_FAIL:-}" ]]; then
    echo "fake cmake: the workflow $3 fails, as planted"
    exit 1
  fi
  ;;
esac
