# --text: words are runs of ASCII letters and digits and the Latin-2
# letters; punctuation, sharp s, letters outside Latin-2 (Ā) and bytes that
# are not UTF-8 separate. On standard input and on the command line.
. "$(dirname "$0")/../lib.sh"
printf 'Ženy, dobře!\r\n3 ženou—hrad\tStraße Āx\xffy\xc5' | run vorla -d "$SAMPLE" --text -f tsv
run vorla -d "$SAMPLE" --text -f tsv "ženy,Dobrého" "(při)"
echo "== without --text the same line is one token"
printf 'Ženy, dobře!\n' | run vorla -d "$SAMPLE" -f tsv
