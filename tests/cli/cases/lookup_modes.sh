# The five modes on the same words. "Lásky" is stored capitalised (a name)
# and in small letters (the noun); "ženy" only in small letters.
. "$(dirname "$0")/../lib.sh"
for mode in exact as-written accents case accents-case; do
  run vorla -d "$SAMPLE" -f tsv -m "$mode" ženy Ženy ŽENY zeny ZENY Lásky lásky lasky LASKY
done
echo "== long option forms"
run vorla --dictionary="$SAMPLE" --format=tsv --mode=accents-case ZENY
