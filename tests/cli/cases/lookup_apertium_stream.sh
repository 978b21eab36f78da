# vorla lookup --input-format apertium against lt-proc on the same tiny
# analyser (compiled with lt-comp here): each input, as a deformatter writes
# it, must give lt-proc's bytes; "same" is printed, else both outputs.
# Punctuation, capitalised and all-capital words in both case modes,
# superblanks and escapes, -z, multiwords, joined analyses, unknown words,
# a stored form with a period only before a non-word character, and ":" and
# "!", which only the metadata block can hold; numbers from the analyser's
# regular expressions (loops, kept in the pattern table), in an inconditional
# section (matched before a letter too) and a standard one (only before a
# character that is no word character); a multiword across a superblank
# (the superblank behind the unit, with the unit's spaces after it);
# all-capital and mixed spellings of mixed-case words ("HPA" finds "hPa");
# escaped characters as parts of units; a dictionary built without the list
# of special forms, whose forms the stream then finds by walking the entries.
. "$(dirname "$0")/../lib.sh"
for tool in lt-comp lt-proc lt-print; do
  command -v $tool > /dev/null || { echo "$tool is not installed (apt-get install lttoolbox lttoolbox-dev)"; exit 77; }
done
cat > t.dix <<'DIX'
<?xml version="1.0" encoding="UTF-8"?>
<dictionary>
  <alphabet>abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZąęńóśżł</alphabet>
  <sdefs>
    <sdef n="n"/><sdef n="sg"/><sdef n="pl"/><sdef n="vblex"/><sdef n="pr"/><sdef n="prn"/>
    <sdef n="abbr"/><sdef n="cm"/><sdef n="sent"/><sdef n="lpar"/><sdef n="rpar"/>
    <sdef n="num"/><sdef n="ord"/><sdef n="cnjsub"/>
  </sdefs>
  <section id="main" type="standard">
    <e><p><l>kot</l><r>kot<s n="n"/><s n="sg"/></r></p></e>
    <e><p><l>koty</l><r>kot<s n="n"/><s n="pl"/></r></p></e>
    <e><p><l>koty</l><r>Koty<s n="n"/><s n="pl"/></r></p></e>
    <e><p><l>żółw</l><r>żółw<s n="n"/><s n="sg"/></r></p></e>
    <e><p><l>NATO</l><r>NATO<s n="n"/></r></p></e>
    <e><p><l>hPa</l><r>hPa<s n="n"/></r></p></e>
    <e><p><l>MV</l><r>MV<s n="n"/></r></p></e>
    <e><p><l>mV</l><r>mV<s n="n"/></r></p></e>
    <e><p><l>jestem<b/>w<b/>stanie</l><r>być<s n="vblex"/><g><b/>w<b/>stanie</g></r></p></e>
    <e><p><l>w</l><r>w<s n="pr"/></r></p></e>
    <e><p><l>weń</l><r>w<s n="pr"/><j/>on<s n="prn"/></r></p></e>
    <e><p><l>p.</l><r>p.<s n="abbr"/></r></p></e>
    <e><p><l>w<b/>celu</l><r>w<b/>celu<s n="cnjsub"/></r></p></e>
    <e><p><l>km/h</l><r>km/h<s n="n"/></r></p></e>
  </section>
  <section id="ordinals" type="standard">
    <e><re>[0-9]+[.]</re><p><l></l><r><s n="num"/><s n="ord"/></r></p></e>
    <e><re>[0-9]+\-ty</re><p><l></l><r><s n="num"/><s n="ord"/></r></p></e>
  </section>
  <section id="numbers" type="inconditional">
    <e><re>[0-9]+</re><p><l></l><r><s n="num"/></r></p></e>
    <e><re>[0-9]+,[0-9]+</re><p><l></l><r><s n="num"/></r></p></e>
    <e><p><l>[</l><r>[<s n="lpar"/></r></p></e>
    <e><p><l>]</l><r>]<s n="rpar"/></r></p></e>
  </section>
  <section id="final" type="inconditional">
    <e><p><l>,</l><r>,<s n="cm"/></r></p></e>
    <e><p><l>.</l><r>.<s n="sent"/></r></p></e>
    <e><p><l>...</l><r>...<s n="sent"/></r></p></e>
    <e><p><l>(</l><r>(<s n="lpar"/></r></p></e>
    <e><p><l>)</l><r>)<s n="rpar"/></r></p></e>
    <e><p><l>:</l><r>:<s n="sent"/></r></p></e>
    <e><p><l>!</l><r>!<s n="sent"/></r></p></e>
  </section>
</dictionary>
DIX
lt-comp lr t.dix t.bin > /dev/null
vorla import lttoolbox t.bin -o t.tsv --word-characters t.chars --unstorable t.unstorable --patterns t.patterns 2> /dev/null
vorla build --keep-order --word-characters t.chars --unstorable t.unstorable --patterns t.patterns -o t.dict t.tsv > /dev/null
# Without the word characters a build lists no special forms, and the
# stream finds them by walking the entries (the alphabet holds letters only,
# so the words are the same).
vorla build --keep-order --unstorable t.unstorable --patterns t.patterns -o walk.dict t.tsv > /dev/null
DICT=t.dict
compare() {  # NAME INPUT [lt-proc options] -- [vorla options]
  local name=$1 input=$2
  shift 2
  local lt=() vo=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do lt+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  vo=("$@")
  printf '%b' "$input" > in.txt
  lt-proc ${lt[@]+"${lt[@]}"} t.bin < in.txt > lt.out
  vorla lookup -d $DICT --input-format apertium ${vo[@]+"${vo[@]}"} -i in.txt > vo.out
  if cmp -s lt.out vo.out; then
    echo "$name: same"
  else
    echo "$name: differs"; echo "  lt-proc: $(od -An -c lt.out | tr -s ' ')"; echo "  vorla:   $(od -An -c vo.out | tr -s ' ')"
  fi
  tr '\0' '@' < vo.out; echo
}
compare punctuation 'Kot, koty. (kot) kot... ,kot. Kot: kot! :kot[][\n]'
compare capitals 'Kot KOTY Koty KOty NATO nato Nato Żółw ŻÓŁW[][\n]'
compare capitals-dictionary-case 'Kot KOTY Koty KOty NATO Żółw ŻÓŁW[][\n]' -w -- --dictionary-case
compare superblanks-and-escapes 'kot[<b>]koty\\@kot \\[kot\\] [a\\]b]kot\\\\\\^[][\n]'
compare multiword-and-joined 'jestem w stanie Jestem w stanie JESTEM W STANIE jestem w stanies weń Weń WEŃ[][\n]'
compare unknown-words 'kota kot2 2kot ż kotż p.lodz p. x[][\n]'
compare null-flush 'kot\0Koty, pies\0' -z -- -z
compare null-flush-unended 'kot\0pies' -z -- -z
compare numbers '3 25 1984 3,5 12,5. 2. 2.x 3,x 007[][\n]'
compare numbers-by-letters '10am 2kot kot2 Kot2 7-ty 7-TY 7-tyx[][\n]'
compare capitals-mixed 'HPA hPa Hpa HPa MV mV Mv[][\n]'
compare capitals-mixed-dictionary-case 'HPA hPa Hpa HPa MV mV Mv[][\n]' -w -- --dictionary-case
compare multiword-across-superblank 'W[  ]celu w [ ]celu w[ ][ ]celu w[<b>]celu[x] a[ ]w[\n]celu.[][\n]'
compare multiword-superblank-null-flush 'W[ ]celu\0w[x]celu 3\0' -z -- -z
compare multiword-superblank-and-spaces 'jestem[x]w stanie. jestem w[x]stanie. jestem[x]w[y]stanie b[][\n]'
compare escapes '\\[kot\\] km\\/h KM\\/H \\@kot\\ w \\^[][\n]'
DICT=walk.dict
compare special-forms-by-walking 'p. p.lodz W celu km\\/h, kot...[][\n]'
