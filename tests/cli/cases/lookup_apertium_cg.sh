# vorla lookup --input-format apertium -f cg against lt-proc | cg-conv -a on
# the same tiny analyser (compiled with lt-comp here): one cohort per unit,
# punctuation with its readings, joined analyses as sub-readings, the '#'
# of a multiword in the lemma, unknown words, the text between units on
# lines of its own; every cohort read by vislcg3 without a complaint.
. "$(dirname "$0")/../lib.sh"
for tool in lt-comp lt-proc lt-print cg-conv vislcg3; do
  command -v $tool > /dev/null || { echo "$tool is not installed (apt-get install lttoolbox lttoolbox-dev cg3)"; exit 77; }
done
cat > t.dix <<'DIX'
<?xml version="1.0" encoding="UTF-8"?>
<dictionary>
  <alphabet>abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZąęńóśżł</alphabet>
  <sdefs>
    <sdef n="n"/><sdef n="sg"/><sdef n="pl"/><sdef n="vblex"/><sdef n="pr"/><sdef n="prn"/>
    <sdef n="abbr"/><sdef n="cm"/><sdef n="sent"/><sdef n="lpar"/><sdef n="rpar"/>
  </sdefs>
  <section id="main" type="standard">
    <e><p><l>kot</l><r>kot<s n="n"/><s n="sg"/></r></p></e>
    <e><p><l>koty</l><r>kot<s n="n"/><s n="pl"/></r></p></e>
    <e><p><l>koty</l><r>Koty<s n="n"/><s n="pl"/></r></p></e>
    <e><p><l>jestem<b/>w<b/>stanie</l><r>być<s n="vblex"/><g><b/>w<b/>stanie</g></r></p></e>
    <e><p><l>weń</l><r>w<s n="pr"/><j/>on<s n="prn"/></r></p></e>
    <e><p><l>p.</l><r>p.<s n="abbr"/></r></p></e>
  </section>
  <section id="final" type="inconditional">
    <e><p><l>,</l><r>,<s n="cm"/></r></p></e>
    <e><p><l>.</l><r>.<s n="sent"/></r></p></e>
    <e><p><l>(</l><r>(<s n="lpar"/></r></p></e>
    <e><p><l>)</l><r>)<s n="rpar"/></r></p></e>
    <e><p><l>:</l><r>:<s n="sent"/></r></p></e>
  </section>
</dictionary>
DIX
lt-comp lr t.dix t.bin > /dev/null
vorla import lttoolbox t.bin -o t.tsv --word-characters t.chars --unstorable t.unstorable 2> /dev/null
vorla build --word-characters t.chars --unstorable t.unstorable -o t.dict t.tsv > /dev/null
printf 'DELIMITERS = "<.>" "<:>" ;\nSELECT (n) ;\n' > t.cg3
# As apertium-destxt writes "Kot, koty. (kot) ... :kot\\b", a blank line, "kot.".
printf 'Kot, koty. (kot) jestem w stanie weń Weń KOTY pies \\<++\\> "x" p. :kot\\\\b.[][\n\n]kot..[][\n]' > in.des
lt-proc t.bin < in.des | cg-conv -a > lt.cg
vorla lookup -d t.dict --input-format apertium -f cg -i in.des > vo.cg
cmp -s lt.cg vo.cg && echo "cg: same as cg-conv" || { echo "cg: differs"; diff lt.cg vo.cg; }
cat vo.cg
vislcg3 -g t.cg3 < vo.cg > /dev/null 2> cg3.err; echo "vislcg3: exit $?"; cat cg3.err
