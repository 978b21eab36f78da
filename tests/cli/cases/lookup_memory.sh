# A lookup's records buffer follows what the answers need, not the header:
# a file whose header asks for the widest result area the loader takes, and
# a compiler-built file with 20,000 analyses of one form, are answered in
# every records format at -j 4 and -j 8 within a 300 MB address space
# (such a call once sized its buffer at gigabytes). Skipped under the
# sanitizers, whose shadow memory does not fit any such limit.
. "$(dirname "$0")/../lib.sh"
nm -D "$VORLA" 2>/dev/null | grep -q '__asan_init\|__tsan_init' && { echo "sanitizer build"; exit 77; }
export MALLOC_ARENA_MAX=2  # each arena reserves 64 MB of address space
bounded() { (ulimit -v 300000; "$@"); }

printf 'ženou\tžena\tN:ins\nženou\tženit\tV:3pl\n' | tiny_dict small
no_block small.dict wide.dict
put wide.dict 16 '\000\000\000\001'  # result area 16 MiB
vorla info wide.dict | grep max_results_size
for f in tsv lemma apertium cg; do run bounded vorla -d wide.dict -f $f -j 4 ženou ženou; done

for ((i = 1; i <= 20000; i++)); do printf 'ženou\tžena%05d\tN%d\n' $i $i; done | tiny_dict many
for f in tsv lemma apertium cg; do
  bounded vorla -d many.dict -f $f -j 8 ženou > out 2> err
  echo "$f: exit $?, $(wc -l < out) lines, $(wc -l < err) lines on standard error"
done
printf 'ženou ženou\n' | bounded vorla -d many.dict -f tsv -j 8 --text | sort | uniq -c | sort -rn | head -2
