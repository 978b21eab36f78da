# The library reads the characters that start within a query's first 100
# bytes. A longer token is reported as not found, not answered with the
# analyses of its first 100 bytes; a two-byte letter that starts at byte 99
# is still read whole.
. "$(dirname "$0")/../lib.sh"
repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
c50=$(repeat č 50)              # 100 bytes
c49ac="$(repeat č 49)ač"        # 101 bytes, the last letter starts at byte 99
a95=$(repeat a 95)
printf '%s\t%s\t%s\n' "$c50" "$c50" L50 "$c49ac" "$c49ac" L51 "$a95" "$a95" A | tiny_dict long
vorla -d long.dict -f text "$c50" "${c50}x" "$c49ac" "${c49ac}b" "$a95" "${a95}aaaaaa" |
  awk -F'\t' 'NF { print length($1) " bytes: " $2 }'
echo "== a line of 70000 bytes: echoed up to 65536 bytes, not found"
{ repeat x 70000; printf '\nženy\n'; } | vorla -d "$SAMPLE" -f text |
  awk -F'\t' 'NF { print length($1) " bytes: " $2 }'
echo "== lines of two-byte letters past 65536 bytes (byte 65536 inside a letter): cut between"
echo "   letters, counted as cut with the first named, never as invalid UTF-8"
{ echo ženy; repeat ž 40000; echo; echo muž; printf 'a'; repeat ž 40000; echo; } > long.txt
vorla -d "$SAMPLE" -f tsv -i long.txt 2> err | awk -F'\t' '{ print length($1) " bytes: " $2 }'
cat err
vorla -d "$SAMPLE" -f tsv -j 2 -i long.txt 2>&1 > /dev/null
