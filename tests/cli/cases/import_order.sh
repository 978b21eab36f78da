# A form's analyses in lt-proc's order: `vorla import lttoolbox` lists them
# as lt-proc prints them and `vorla build --keep-order` keeps that order, so
# the apertium stream gives lt-proc's bytes ("same", else both outputs).
# The analyser (compiled with lt-comp here) holds forms whose analyses
# lt-proc gives against their byte order: a paradigm's cases, an analysis
# reached in fewer arcs first, weights, more than 16 analyses of one weight
# (which lt-proc's sort reorders), an entry written twice. The last input
# shows what a trie cannot keep: "tak" lists <nt> <mp> <nm>, and "<nm>"
# shares "<n" with "<nt>", so it comes right behind it.
. "$(dirname "$0")/../lib.sh"
for tool in lt-comp lt-proc lt-print; do
  command -v $tool > /dev/null || { echo "$tool is not installed (apt-get install lttoolbox lttoolbox-dev)"; exit 77; }
done
{
  cat <<'DIX'
<?xml version="1.0" encoding="UTF-8"?>
<dictionary>
  <alphabet>abcdefghijklmnopqrstuvwxyzćąęłńóśźż</alphabet>
  <sdefs>
    <sdef n="n"/><sdef n="v"/><sdef n="adj"/><sdef n="sg"/><sdef n="pl"/><sdef n="nom"/><sdef n="gen"/>
    <sdef n="dat"/><sdef n="loc"/><sdef n="nt"/><sdef n="mp"/><sdef n="nm"/>
DIX
  for t in q w e r t y u i o p a s d f g h j k l z; do printf '    <sdef n="t%s"/>\n' $t; done
  cat <<'DIX'
  </sdefs>
  <pardefs>
    <pardef n="opcj/a__n">
      <e><p><l>a</l><r>a<s n="n"/><s n="sg"/><s n="nom"/></r></p></e>
      <e><p><l>i</l><r>a<s n="n"/><s n="sg"/><s n="gen"/></r></p></e>
      <e><p><l>i</l><r>a<s n="n"/><s n="sg"/><s n="dat"/></r></p></e>
      <e><p><l>i</l><r>a<s n="n"/><s n="sg"/><s n="loc"/></r></p></e>
      <e><p><l>i</l><r>a<s n="n"/><s n="pl"/><s n="gen"/></r></p></e>
    </pardef>
  </pardefs>
  <section id="main" type="standard">
    <e lm="opcja"><i>opcj</i><par n="opcj/a__n"/></e>
    <e><p><l>xy</l><r>zeta<s n="v"/></r></p></e>
    <e><p><l>xy</l><r>alfa<s n="n"/></r></p></e>
    <e><p><l>xy</l><r>alfa<s n="n"/></r></p></e>
    <e><p><l>xy</l><r>beta<s n="adj"/><s n="sg"/></r></p></e>
    <e><p><l>xy</l><r>beta<s n="n"/></r></p></e>
    <e><p><l>xy</l><r>d<s n="n"/></r></p></e>
    <e w="3"><p><l>waga</l><r>waga<s n="tq"/></r></p></e>
    <e w="1"><p><l>waga</l><r>waga<s n="tw"/></r></p></e>
    <e w="2"><p><l>waga</l><r>waga<s n="te"/></r></p></e>
    <e w="1"><p><l>waga</l><r>waga<s n="tr"/></r></p></e>
    <e><p><l>waga</l><r>waga<s n="tt"/></r></p></e>
    <e><p><l>tak</l><r>tak<s n="adj"/><s n="nt"/></r></p></e>
    <e><p><l>tak</l><r>tak<s n="adj"/><s n="mp"/></r></p></e>
    <e><p><l>tak</l><r>tak<s n="adj"/><s n="nm"/></r></p></e>
DIX
  for t in q w e r t y u i o p a s d f g h j k l z; do
    printf '    <e><p><l>w</l><r>w<s n="t%s"/></r></p></e>\n' $t
  done
  printf '  </section>\n</dictionary>\n'
} > t.dix
lt-comp lr t.dix t.bin > /dev/null
vorla import lttoolbox t.bin -o t.tsv 2> /dev/null
vorla build --keep-order -o t.dict t.tsv > /dev/null
vorla build -o plain.dict t.tsv > /dev/null
compare() {  # NAME INPUT
  printf '%b' "$2" > in.txt
  lt-proc t.bin < in.txt > lt.out
  vorla lookup -d t.dict --input-format apertium -i in.txt > vo.out
  if cmp -s lt.out vo.out; then
    echo "$1: same"
  else
    echo "$1: differs"; echo "  lt-proc: $(cat lt.out)"
  fi
  cat vo.out; echo
}
compare paradigm 'opcji opcja[][\n]'
compare fewer-arcs-first-and-once 'xy[][\n]'
compare weights 'waga[][\n]'
compare many-of-one-weight 'w[][\n]'
compare what-a-trie-cannot-keep 'tak[][\n]'
echo "== without --keep-order: byte order"
printf 'opcji[][\n]' | vorla lookup -d plain.dict --input-format apertium
