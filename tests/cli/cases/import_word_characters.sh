# vorla import lttoolbox --word-characters: the compiled analyser's alphabet
# (here with '.' and '-' in it) goes to a file, vorla build stores it in the
# metadata block, and --meta cannot set it; --unstorable does the same for
# the entries no automaton can hold (":" and "!").
. "$(dirname "$0")/../lib.sh"
command -v lt-comp > /dev/null || { echo "lt-comp is not installed (apt-get install lttoolbox)"; exit 77; }
cat > t.dix <<'DIX'
<?xml version="1.0" encoding="UTF-8"?>
<dictionary>
  <alphabet>abkotABKOTą.-</alphabet>
  <sdefs><sdef n="n"/><sdef n="cm"/><sdef n="abbr"/></sdefs>
  <section id="main" type="standard">
    <e><p><l>kot</l><r>kot<s n="n"/></r></p></e>
    <e><p><l>ok.</l><r>ok.<s n="abbr"/></r></p></e>
    <e><p><l>,</l><r>,<s n="cm"/></r></p></e>
    <e><p><l>:</l><r>:<s n="cm"/></r></p></e>
    <e><p><l>!</l><r>!<s n="cm"/></r></p></e>
  </section>
</dictionary>
DIX
lt-comp lr t.dix t.bin > /dev/null
run vorla import lttoolbox t.bin -o t.tsv --word-characters t.chars --unstorable t.unstorable
cat t.chars t.unstorable
run vorla build --word-characters t.chars --unstorable t.unstorable -o t.dict t.tsv | sed -E "s/, [0-9]+\.[0-9]{2} s/, T s/"
vorla info t.dict | grep -A1 'word-characters\|unstorable'
run vorla build --meta unstorable-entries=x -o u.dict t.tsv
run vorla lookup -d t.dict ,
run vorla build --meta word-characters=x -o u.dict t.tsv
run vorla build --word-characters missing.chars -o u.dict t.tsv
run vorla import lttoolbox t.bin -o t.tsv --word-characters t.tsv
run vorla import lttoolbox t.bin -o t.tsv --unstorable t.chars --word-characters t.chars
run vorla import hunspell a.aff a.dic --unstorable x
ls
