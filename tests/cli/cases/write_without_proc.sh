# Where /proc is not mounted (chroots, some containers) an unnamed file
# cannot be given its name at the end, so vorla build and vorla import
# write a temporary file beside the output instead: renamed when whole,
# removed on an error and on SIGTERM. Run in a mount namespace with an empty
# /proc; skipped where none can be made, and under the sanitizers.
. "$(dirname "$0")/../lib.sh"
# The sanitizers' runtime reads /proc and fails at exit without it.
nm -D "$VORLA" 2>/dev/null | grep -q '__asan_init\|__tsan_init' && { echo "sanitizer build"; exit 77; }
unshare -m -r true 2> /dev/null || unshare -m true 2> /dev/null || { echo "no mount namespace"; exit 77; }
{
  for ((s = 0; s < 40; s++)); do printf '%d\t%d\ta\ta\n%d\t%d\tb\tb\n' $s $((s + 1)) $s $((s + 1)); done
  printf '40\t41\t@0@\t<n>\n41\n'
} > wide.att
printf 'ženy\tžena\tN:pl\n' > words.tsv
export VORLA
bash -c 'unshare -m -r true 2> /dev/null && exec unshare -m -r bash "$0" || exec unshare -m bash "$0"' /dev/stdin <<'INNER'
set -u
mount -t tmpfs none /proc || { echo "cannot hide /proc"; exit 1; }
mkdir out
"$VORLA" build -o out/words.dict words.tsv > /dev/null && echo "build: $(ls out)"
"$VORLA" import lttoolbox --max-entries 1000 wide.att -o out/list.tsv 2> /dev/null || echo "import refused: $(ls out)"
"$VORLA" import lttoolbox --max-entries 0 wide.att -o out/list.tsv 2> /dev/null &
pid=$!
for ((i = 0; i < 100; i++)); do
  ls out | grep -q '^list.tsv.tmp-' && { echo "a temporary file beside the output"; break; }
  sleep 0.05
done
kill -TERM $pid
wait $pid
echo "killed by SIGTERM (status $?): $(ls out)"
INNER
