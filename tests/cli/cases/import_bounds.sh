# vorla import stops at its bound on forms or paths with a clear error and
# leaves nothing behind: an analyser of 40 two-way states has 2^40 paths, a
# hunspell cross product more forms than the bound allows. A run killed
# with SIGKILL leaves no file either, and a .dic whose count line disagrees
# with its words is imported with a warning.
. "$(dirname "$0")/../lib.sh"
{
  for ((s = 0; s < 40; s++)); do printf '%d\t%d\ta\ta\n%d\t%d\tb\tb\n' $s $((s + 1)) $s $((s + 1)); done
  printf '40\t41\t@0@\t<n>\n41\n'
} > wide.att
printf 'old\n' > keep.tsv
run vorla import lttoolbox --max-entries 1000 wide.att -o keep.tsv
run vorla import lttoolbox --max-entries 1000 wide.att -o new.tsv
cat keep.tsv
vorla import lttoolbox --max-entries 1000 wide.att 2>&1 > stdout.tsv | tail -1
echo "standard output: $(wc -l < stdout.tsv) lines"

# 30 prefixes x 30 suffixes, all cross products, on 5 words: 4,805 forms.
{
  echo 'PFX P Y 30'; for ((i = 0; i < 30; i++)); do printf 'PFX P 0 p%02d .\n' $i; done
  echo 'SFX S Y 30'; for ((i = 0; i < 30; i++)); do printf 'SFX S 0 s%02d .\n' $i; done
} > cross.aff
printf '5\nab/PS\ncd/PS\nef/PS\ngh/PS\nij/PS\n' > cross.dic
run vorla import hunspell --max-entries 4804 cross.aff cross.dic -o cross.tsv
run vorla import hunspell --max-entries 4805 cross.aff cross.dic -o cross.tsv
wc -l < cross.tsv
run vorla import hunspell --max-entries x cross.aff cross.dic

echo "== a count line that disagrees"
printf '400\nab/PS\ncd\n' > short.dic
run vorla import hunspell cross.aff short.dic -o short.tsv

echo "== killed while sorting: nothing left"
mkdir out
"$VORLA" import lttoolbox --max-entries 0 wide.att -o out/list.tsv 2> /dev/null &
pid=$!
# Until the import has spilled a sorted run of its paths (an unnamed
# temporary file among the process's open files, besides the output being
# made in out/): nothing is written
# before every path is sorted, and a kill then must leave nothing.
spilled() {
  local f
  for f in /proc/$pid/fd/*; do
    case $(readlink "$f") in */out/*) ;; *"(deleted)") return 0 ;; esac
  done
  return 1
}
for ((i = 0; i < 400; i++)); do
  spilled 2> /dev/null && { echo "a sorted run spilled"; break; }
  sleep 0.05
done
kill -9 $pid
wait $pid 2> /dev/null
ls -A out
ls
