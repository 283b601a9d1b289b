#!/usr/bin/env bash
# A stand-in for the test program, for tests/discover.cmake's own tests: it
# holds two tests, Stand.passes and Stand.skips, lists them as GoogleTest
# does (--gtest_list_tests, with --gtest_output=json:FILE), says on standard
# error what it left out, and runs one (--gtest_filter=Stand.NAME): passes
# passes, skips is skipped. With --unequal, the planted fault, its listing
# on standard output leaves skips out while its JSON holds it.
set -euo pipefail
json='' filter='' unequal=''
for arg in "$@"; do
  case $arg in
  --gtest_output=json:*) json=${arg#--gtest_output=json:} ;;
  --gtest_filter=*) filter=${arg#--gtest_filter=} ;;
  --unequal) unequal=1 ;;
  esac
done
if [[ -n $json ]]; then
  echo '{"testsuites": [{"name": "Stand", "testsuite": [{"name": "passes"}, {"name": "skips"}]}]}' >"$json"
  printf 'Stand.\n  passes\n'
  [[ -n $unequal ]] || printf '  skips\n'
  printf 'left out, as this target can never run them:\n  1 × not here: a stand-in has no more\n' >&2
elif [[ $filter == Stand.skips ]]; then
  printf '[  SKIPPED ] Stand.skips\n'
else
  printf '[       OK ] %s\n' "$filter"
fi
