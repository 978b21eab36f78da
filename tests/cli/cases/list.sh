# list: the converted listing is the raw one through ISO-8859-2 -> UTF-8,
# on the whole sample; --raw also writes the header lines on standard error.
. "$(dirname "$0")/../lib.sh"
vorla list "$SAMPLE" > converted
vorla list --raw "$SAMPLE" > raw 2> raw.err
echo "entries: $(wc -l < converted)"
iconv -f ISO-8859-2 -t UTF-8 raw | cmp - converted && echo "converted = raw through iconv"
echo "raw standard error:"
cat raw.err
echo "every form of the sample is listed:"
cut -d: -f1 converted | sort -u > listed
cut -f1 "$SAMPLE_TSV" | sort -u | cmp - listed && echo yes
