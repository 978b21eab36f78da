# build shows its progress on standard error only when that is a terminal
# (here a pseudo-terminal made by script(1)): lines "PHASE COUNT", each
# drawn over the last, erased before the summary. Without a terminal
# (every other case) standard error stays empty.
. "$(dirname "$0")/../lib.sh"
command -v script > /dev/null || { echo "no script(1)"; exit 77; }
script -qec true /dev/null < /dev/null > /dev/null 2>&1 ||
  { echo "no pseudo-terminal can be made here (script(1) failed)"; exit 77; }
script -qec "$VORLA build --verify -o sample.dict $SAMPLE_TSV" /dev/null > screen
# Every redraw starts with CR and erase-line.
tr '\r' '\n' < screen | sed 's/\x1b\[K//' | grep -v '^$' > lines
grep -v '^sample.dict: ' lines | grep -Evx '(reading|sorting|building|writing|verifying) [0-9]+' &&
  echo "a progress line of another form"
echo "progress lines: $(grep -cEx '(reading|sorting|building|writing|verifying) [0-9]+' lines | sed 's/^[1-9][0-9]*$/some/')"
grep -q $'\x1b\\[Ksample.dict: 4978 entries' screen && echo "the summary follows an erase"
tail -1 lines | sed -E 's/, [0-9]+\.[0-9]{2} s/, T s/'
