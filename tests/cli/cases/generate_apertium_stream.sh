# vorla generate --input-format apertium against lt-proc -g (and -n) on the
# same tiny generator (compiled with lt-comp here and imported with
# --generator): each input, as a transfer step writes it, must give
# lt-proc's bytes; "same" is printed, else both outputs. Capitals carried
# from the lemma (first letter, second letter, a capital matching a small
# letter of the generator, also within a word, past one post-generation
# mark '~', only where the unit is not spelt as stored), unknown analyses
# (#), the '*', '@', '%' and '=' units, multiwords with an invariable part,
# joined analyses, escapes in units and forms, superblanks, -z, the ":"
# that only the metadata block can hold, and numbers, which a loop of the
# generator copies.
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
    <sdef n="np"/><sdef n="cm"/><sdef n="sent"/><sdef n="lpar"/><sdef n="num"/>
  </sdefs>
  <section id="main" type="standard">
    <e><p><l>kot</l><r>kot<s n="n"/><s n="sg"/></r></p></e>
    <e><p><l>koty</l><r>kot<s n="n"/><s n="pl"/></r></p></e>
    <e r="RL"><p><l>żółwie</l><r>żółw<s n="n"/><s n="pl"/></r></p></e>
    <e><p><l>Rom</l><r>Rom<s n="np"/></r></p></e>
    <e><p><l>NATO</l><r>NATO<s n="n"/></r></p></e>
    <e><p><l>jestem<b/>w<b/>stanie</l><r>być<s n="vblex"/><g><b/>w<b/>stanie</g></r></p></e>
    <e><p><l>weń</l><r>w<s n="pr"/><j/>on<s n="prn"/></r></p></e>
    <e><p><l>w</l><r>w<s n="pr"/></r></p></e>
    <e><p><l>~ze</l><r>z<s n="pr"/></r></p></e>
    <e><p><l>-ab</l><r>ab<s n="pr"/></r></p></e>
    <e><p><l>Xy-u</l><r>Xy<s n="np"/></r></p></e>
    <e><p><l>MHz</l><r>MHz<s n="n"/></r></p></e>
    <e><p><l>,</l><r>,<s n="cm"/></r></p></e>
    <e><p><l>[</l><r>[<s n="lpar"/></r></p></e>
    <e><p><l>:</l><r>:<s n="sent"/></r></p></e>
    <e><re>[0-9]+</re><p><l></l><r><s n="num"/></r></p></e>
  </section>
</dictionary>
DIX
lt-comp rl t.dix t.bin > /dev/null
vorla import lttoolbox --generator t.bin -o t.tsv --unstorable t.unstorable 2> /dev/null
vorla build --generator --unstorable t.unstorable -o t.gen.dict t.tsv > /dev/null
compare() {  # NAME INPUT [lt-proc options] -- [vorla options]
  local name=$1 input=$2
  shift 2
  local lt=() vo=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do lt+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  vo=("$@")
  printf '%b' "$input" > in.txt
  lt-proc ${lt[@]+"${lt[@]}"} t.bin < in.txt > lt.out
  vorla generate -d t.gen.dict --input-format apertium ${vo[@]+"${vo[@]}"} -i in.txt > vo.out
  if cmp -s lt.out vo.out; then
    echo "$name: same"
  else
    echo "$name: differs"; echo "  lt-proc: $(od -An -c lt.out | tr -s ' ')"; echo "  vorla:   $(od -An -c vo.out | tr -s ' ')"
  fi
  tr '\0' '@' < vo.out; echo
}
capitals='^kot<n><pl>$ ^Kot<n><pl>$ ^KOT<n><pl>$ ^kOT<n><pl>$ ^KOt<n><sg>$ ^Żółw<n><pl>$ ^ŻÓŁW<n><pl>$ ^ROM<np>$ ^rom<np>$ ^NATO<n>$ ^nato<n>$ ^Nato<n>$ ^Z<pr>$ ^Ab<pr>$ ^Xy<np>$ ^XY<np>$ ^MHZ<n>$ ^mhz<n>$ ^MhZ<n>$[][\n]'
compare capitals "$capitals" -g
compare capitals-unmarked "$capitals" -n -- --no-marks
marks='^kot<n><du>$ ^*pies$ ^*pies<n>$ ^@pies<n>$ ^%pies<n>$ ^#kot<n>$ ^=kot<n><sg>$ ^=pies<n>$ ^<n>$ ^$ ^kot$[][\n]'
compare marks "$marks" -g
compare marks-unmarked "$marks" -n -- --no-marks
compare multiword-and-joined '^być<vblex># w stanie$ ^BYĆ<vblex># w stanie$ ^w<pr>+on<prn>$ ^W<pr>+on<prn>$ ^w<pr>+on<prn>+kot<n><sg>$[][\n]' -g
compare escapes-and-superblanks 'a [x\\]y]^kot<n><sg>$ \\^b\\$ ^k\\/ot<n>$^\\[<lpar>$^,<cm>$^:<sent>$ x$y\n^kot<n><sg>' -g
compare numbers '^7<num>$ ^101<num>$ ^1.5<num>$ ^12a<num>$ ^2024<n>$ ^3\\/4<num>$[][\n]' -g
compare null-flush 'a\0^kot<n><sg>$ b\0' -z -g -- -z
compare null-flush-unended '^kot<n><sg>$\0^Kot<n><sg>$' -z -g -- -z
