#!/usr/bin/env bash
# run_case.sh CASE.sh: runs one command-line case in a fresh directory and
# compares its standard output, standard error and exit status with
# CASE.stdout.exact, CASE.stderr.exact and CASE.exit beside it.
#
# The case gets VORLA (the tool), SAMPLE (the sample dictionary), SAMPLE_TSV
# (its word list), VORLA_VERSION and VORLA_SAMPLE_INSTALLED from CTest, and
# an empty working directory; VORLA_DICTIONARY is unset. Exit status 77 of a
# case means "skipped".
#
# VORLA_CLI_UPDATE=1 writes what the case printed into the three files
# instead of comparing; review the diff before committing it.
set -u
case_file=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
expected=${case_file%.sh}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorla_cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

unset VORLA_DICTIONARY
export LC_ALL=C
(cd "$work/run" && exec bash "$case_file" < /dev/null > "$work/stdout" 2> "$work/stderr")
status=$?
[ "$status" = 77 ] && { echo "skipped"; cat "$work/stdout"; exit 77; }

if [ "${VORLA_CLI_UPDATE:-}" = 1 ]; then
  cp "$work/stdout" "$expected.stdout.exact"
  cp "$work/stderr" "$expected.stderr.exact"
  echo "$status" > "$expected.exit"
  exit 0
fi

failed=0
diff -u --label "$(basename "$expected").stdout.exact" --label "standard output" \
  "$expected.stdout.exact" "$work/stdout" || failed=1
diff -u --label "$(basename "$expected").stderr.exact" --label "standard error" \
  "$expected.stderr.exact" "$work/stderr" || failed=1
want=$(cat "$expected.exit")
if [ "$status" != "$want" ]; then
  echo "exit status $status, expected $want"
  failed=1
fi
exit $failed
