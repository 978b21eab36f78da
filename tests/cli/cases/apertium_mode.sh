# dictionaries/apertium-mode on a tiny pair (an analyser and a generator
# compiled with lt-comp here, a mode of two steps): the mode it writes gives
# the same translation as the pair's own, with -g and with -n as apertium
# passes them; a mode without a generation step is refused and nothing is
# written.
. "$(dirname "$0")/../lib.sh"
for tool in lt-comp lt-proc lt-print; do
  command -v $tool > /dev/null || { echo "$tool is not installed (apt-get install lttoolbox lttoolbox-dev)"; exit 77; }
done
cat > t.dix <<'DIX'
<?xml version="1.0" encoding="UTF-8"?>
<dictionary>
  <alphabet>abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ</alphabet>
  <sdefs><sdef n="n"/><sdef n="sg"/><sdef n="pl"/><sdef n="cm"/><sdef n="sent"/></sdefs>
  <section id="main" type="standard">
    <e><p><l>cat</l><r>cat<s n="n"/><s n="sg"/></r></p></e>
    <e><p><l>cats</l><r>cat<s n="n"/><s n="pl"/></r></p></e>
    <e><p><l>dog</l><r>dog<s n="n"/><s n="sg"/></r></p></e>
    <e r="LR"><p><l>dogz</l><r>dog<s n="n"/><s n="pl"/></r></p></e>
    <e><p><l>dogs</l><r>dog<s n="n"/><s n="pl"/></r></p></e>
  </section>
  <section id="final" type="inconditional">
    <e><p><l>,</l><r>,<s n="cm"/></r></p></e>
    <e><p><l>.</l><r>.<s n="sent"/></r></p></e>
  </section>
</dictionary>
DIX
mkdir -p data/modes
lt-comp lr t.dix data/en-en.automorf.bin > /dev/null
lt-comp rl t.dix data/en-en.autogen.bin > /dev/null
# The analyser's stream with its analyses made the generator's input: the
# first analysis of each unit, as a tagger and the transfer would leave it.
echo "lt-proc '$PWD/data/en-en.automorf.bin' | sed 's|\\^[^/\$]*/\\([^/\$]*\\)[^\$]*\\\$|^\\1\$|g' | lt-proc \$1 '$PWD/data/en-en.autogen.bin'" > data/modes/en-en.mode
apertium_mode() { VORLA=$VORLA bash "$DICTIONARIES/apertium-mode" "$@"; }
apertium_mode --modes data/modes en-en out > log 2>&1 || cat log
sed "s|$VORLA|VORLA|g; s|$PWD|.|g" out/modes/en-en.mode
printf 'Cats, dogz and a CAT.\n' > in.txt
for option in -g -n; do
  bash data/modes/en-en.mode $option < in.txt > lt.out
  bash out/modes/en-en.mode $option < in.txt > vo.out
  cmp -s lt.out vo.out && echo "$option: same: $(cat vo.out)" || { echo "$option: differs"; cat lt.out vo.out; }
done
echo "lt-proc '$PWD/data/en-en.automorf.bin'" > data/modes/en-xx.mode
run apertium_mode --modes data/modes en-xx out2
ls out2 2>&1 | sed 's/.*cannot access.*/no out2/'
