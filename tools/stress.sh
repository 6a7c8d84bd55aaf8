#!/usr/bin/env bash
# The tests that run other processes (label "process"), under load: on the
# cores this script was started on (taskset -c 0,1 tools/stress.sh), beside a
# busy loop of its own on each of them, the process tests other than the
# cable tests --rounds times (default 3), then the cable tests once. Builds
# the optimised preset first if it is not built. Prints each test that failed
# with how often, and the time each part took; the status is non-zero when
# any failed. Every process it started is gone when it ends, however it ends.
#
# The output of the failed tests is kept in build/stress/.
set -uo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: tools/stress.sh [--rounds N]" >&2
  exit 2
}
rounds=3
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
    --rounds=*) rounds=${1#*=}; shift ;;
    *) usage ;;
  esac
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || usage

jobs=$(nproc)  # the cores this process may run on
if [ ! -f build/CTestTestfile.cmake ]; then
  cmake --preset release || exit 1
fi
cmake --build --preset release -j "$jobs" || exit 1

# The cores as a list of numbers, from the affinity this script has.
cores=()
IFS=, read -ra ranges <<<"$(taskset -pc $$ | sed 's/.*: //')"
for range in "${ranges[@]}"; do
  if [[ $range == *-* ]]; then
    for ((core = ${range%-*}; core <= ${range#*-}; core++)); do cores+=("$core"); done
  else
    cores+=("$range")
  fi
done

busy=()
run_group=""
stop_all() {
  [ -n "$run_group" ] && kill -- -"$run_group" 2>/dev/null
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

for core in "${cores[@]}"; do
  taskset -c "$core" bash -c 'while :; do :; done' &
  busy+=($!)
done

logs=build/stress
rm -rf "$logs"
mkdir -p "$logs"
declare -A failures
failed_total=0
parts=()

# One part: ctest with the given options in a process group of its own, so
# that every test it started can be ended with it; its failed tests counted.
run_part() {
  local name=$1
  shift
  local started=$SECONDS
  setsid ctest --test-dir build -j "$jobs" --output-on-failure "$@" >"$logs/$name.log" 2>&1 &
  run_group=$!
  local status=0
  wait "$run_group" || status=$?
  run_group=""
  local failed=0 test
  # ctest's closing list: a tab, the number, " - ", the name, the kind.
  while IFS= read -r test; do
    failures[$test]=$((${failures[$test]:-0} + 1))
    failed=$((failed + 1))
    failed_total=$((failed_total + 1))
  done < <(sed -n '/^The following tests FAILED:/,$p' "$logs/$name.log" |
           sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \([^()]*\)$/\1/p')
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then  # ctest itself failed
    failures["$name: ctest ended with status $status"]=1
    failed=1
    failed_total=$((failed_total + 1))
  fi
  local summary
  summary=$(grep -E 'tests passed|No tests were found' "$logs/$name.log" | tail -1)
  parts+=("$(printf '%-22s %5d s  %s' "$name" $((SECONDS - started)) "${summary:-no summary}")")
  echo "${parts[-1]}"
  [ "$failed" -eq 0 ] && rm -f "$logs/$name.log"
}

echo "stress: ${#cores[@]} cores (${cores[*]}), a busy loop on each; $rounds rounds of the process tests"
total=$SECONDS
for ((round = 1; round <= rounds; round++)); do
  run_part "process round $round" -L process -LE 'cable|long'
done
run_part "cable tests" -L cable

echo "---- stress: ${#parts[@]} parts in $((SECONDS - total)) s"
printf '%s\n' "${parts[@]}"
if [ "$failed_total" -eq 0 ]; then
  echo "no test failed"
  exit 0
fi
echo "failed (times): the logs are in $logs/"
for test in "${!failures[@]}"; do printf '%4d  %s\n' "${failures[$test]}" "$test"; done | sort -rn
exit 1
