# --text: words are runs of letters and digits of any script; punctuation,
# white space and line ends (CR LF) separate. A word holding a letter no
# query may hold (sharp s, Ā) or bytes that are not UTF-8 is kept whole and
# not found, the bytes echoed as U+FFFD and the line counted on standard
# error. On standard input and on the command line.
. "$(dirname "$0")/../lib.sh"
printf 'Ženy, dobře!\r\n3 ženou—hrad\tStraße Āx\xffy\xc5' | run vorla -d "$SAMPLE" --text -f tsv
run vorla -d "$SAMPLE" --text -f tsv "ženy,Dobrého" "(při)"
echo "== without --text the same line is one token"
printf 'Ženy, dobře!\n' | run vorla -d "$SAMPLE" -f tsv
