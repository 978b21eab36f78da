# Words one a line on standard input are cut where they were read: each
# line's answer is the one the same word gets on the command line, whatever
# ends the line (LF, CR LF, the end of a file), the bytes in it (a NUL, a
# lead byte without its letter, a pair that is no letter the library reads,
# bytes that are not UTF-8), its length (100 bytes; 101 ending in a
# two-byte letter; more), and wherever it falls in the reads (8 KB, 64 KB
# with -j) and the batches (whole lines from 4 KB on, 32 KB with -j) of a
# long input; words from the command line go in lists of 1024. The
# cut decides a line shorter than 16 bytes from the bits of one block and a
# longer one byte by byte, so a table of words of 1 to 20 bytes holds each
# kind of odd piece at each place, one to four letters, and a CR before the
# line end.
. "$(dirname "$0")/../lib.sh"
repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
{
  cut -f1 "$SAMPLE_TSV" | head -300
  repeat č 50; echo                  # 100 bytes
  repeat č 49; echo 'ač'             # 101 bytes, the last letter starts at byte 99
  repeat č 49; echo 'ab'             # 101 bytes of ASCII at the end: too long
  repeat a 101; echo
  printf 'x\xc3\n\xc3\x41b\n\xc4\x80\na\xffb\n\xe2\x82\xac\n\xc3\n'  # no letters the library reads
  printf 'a\rb\n\n \n'               # a CR inside a word, an empty line, a space
} > words
mapfile -t operands < words
for format in text tsv json apertium cg; do
  vorla -d "$SAMPLE" -f "$format" "${operands[@]}" > expected 2> expected.err
  vorla -d "$SAMPLE" -f "$format" < words > lf 2> lf.err
  sed 's/$/\r/' words | vorla -d "$SAMPLE" -f "$format" > crlf 2> crlf.err
  head -c -1 words | vorla -d "$SAMPLE" -f "$format" > unended 2> unended.err
  same() { cmp -s expected "$1" && cmp -s expected.err "$1.err" && echo same || echo DIFFERENT; }
  echo "$format: $(wc -l < expected) lines; LF $(same lf), CR LF $(same crlf), no last line end $(same unended)"
done
cat expected.err
echo "== the words 40 times over (crossing reads and batches), also with -j 3"
for ((i = 0; i < 40; i++)); do cat words; done > many
mapfile -t many_operands < many
vorla -d "$SAMPLE" -f tsv "${many_operands[@]}" > expected 2> /dev/null
vorla -d "$SAMPLE" -f tsv < many > lf 2> /dev/null
vorla -d "$SAMPLE" -f tsv -j 3 < many > jobs 2> /dev/null
cmp -s expected lf && cmp -s expected jobs && echo "same ($(wc -l < many) words)"
echo "== words of 1 to 20 bytes, each odd piece at each place, against the command line"
# Pieces: letters (one to four), a pair that is no letter the library reads
# and a lead byte before ASCII (each read by the library as a space, so
# their dictionary holds the word with a space there: a word wrongly looked
# up is found), a lone second byte and a lead outside the letters (not
# UTF-8 or not letters: echoed cleaned when refused), a lone lead; each
# of those also after one, two and three letters.
pieces=('č' 'á' 'řž' 'ěšč' 'ůúýž' $'\xc3\xa0' $'\xc3a' $'\x8da' $'\xe2\x82' $'\xc3'
        $'č\xc3\xa0' $'řž\xc3a' $'ěšč\xc3\xa0' $'č\x8da' $'řž\xe2\x82' $'ěšč\x8da' $'ůú\xc3')
read_as=('č' 'á' 'řž' 'ěšč' 'ůúýž' ' ' ' ' '' '' ''
         'č ' 'řž ' 'ěšč ' '' '' '' '')
(
  export LC_ALL=C  # lengths in bytes
  for ((n = 1; n <= 20; n++)); do
    for ((p = 0; p < ${#pieces[@]}; p++)); do
      piece=${pieces[p]}
      for ((k = 0; k + ${#piece} <= n; k++)); do
        rest=$(repeat b $((n - k - ${#piece})))
        printf '%s\n' "$(repeat a "$k")$piece$rest" >&3
        [ -n "${read_as[p]}" ] && printf '%s\t%s\tX%d\n' "$(repeat a "$k")${read_as[p]}$rest" e "$n"
      done
    done
  done
) 3> edges | LC_ALL=C sort -u | tiny_dict edge
mapfile -t edge_operands < edges
for format in text tsv; do
  vorla -d edge.dict -f "$format" "${edge_operands[@]}" > expected 2> expected.err
  vorla -d edge.dict -f "$format" < edges > lf 2> lf.err
  sed 's/$/\r/' edges | vorla -d edge.dict -f "$format" > crlf 2> crlf.err
  echo "$format: $(wc -l < edges) words, $(grep -c -v '+?' expected) lines found; LF $(same lf), CR LF $(same crlf)"
done
echo "== a NUL ends nothing: the word holds it and is not looked up"
printf 'ab\0c\nženy\n' | vorla -d "$SAMPLE" -f tsv | cat -v
echo "== each file's end ends its last line"
printf 'ženy' > one
printf '\nmuž' > two
vorla -d "$SAMPLE" -f lemma -i one -i two -i one
