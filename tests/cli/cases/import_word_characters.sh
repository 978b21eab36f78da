# vorla import lttoolbox --word-characters: the compiled analyser's alphabet
# (here with '.' and '-' in it) goes to a file, vorla build stores it in the
# metadata block, and --meta cannot set it. AT&T text has no alphabet.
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
  </section>
</dictionary>
DIX
lt-comp lr t.dix t.bin > /dev/null
run vorla import lttoolbox t.bin -o t.tsv --word-characters t.chars
cat t.chars
run vorla build --word-characters t.chars -o t.dict t.tsv | sed -E "s/, [0-9]+\.[0-9]{2} s/, T s/"
vorla info t.dict | grep word-characters
run vorla lookup -d t.dict ,
run vorla build --meta word-characters=x -o u.dict t.tsv
run vorla build --word-characters missing.chars -o u.dict t.tsv
run vorla import lttoolbox t.bin -o t.tsv --word-characters t.tsv
ls
