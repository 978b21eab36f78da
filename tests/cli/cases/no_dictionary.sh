# No -d, no VORLA_DICTIONARY and no sample dictionary: the error names every
# place tried, exit status 1. A copy of the tool in an empty directory has no
# sample beside it; skipped when a sample dictionary is installed.
. "$(dirname "$0")/../lib.sh"
[ -e "$VORLA_SAMPLE_INSTALLED" ] && { echo "$VORLA_SAMPLE_INSTALLED exists"; exit 77; }
mkdir -p bin
cp "$VORLA" bin/vorla
bin/vorla ženy 2>&1 | sed "s|$PWD|WORK|g; s|$VORLA_SAMPLE_INSTALLED|INSTALLED|"
echo "exit ${PIPESTATUS[0]}"
