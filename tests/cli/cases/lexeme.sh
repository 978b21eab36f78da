# vorla lexeme: analyse, then generate each lemma found, grouped by lemma;
# a word without analyses, the formats, and a missing generator.
. "$(dirname "$0")/../lib.sh"
vorla build --generator -o gen.dict "$SAMPLE_TSV" > /dev/null
run vorla lexeme -d "$SAMPLE" -g gen.dict Barriem
run vorla lexeme -d "$SAMPLE" -g gen.dict -f tsv -m accents-case BARRIEM xyz
run vorla lexeme -d "$SAMPLE" -g gen.dict -f json Barriem xyz
printf 'Barrie\n\n' | run vorla lexeme -d "$SAMPLE" -g gen.dict -f tsv
# A generator missing a lemma that the analyser knows.
printf 'kočka\tkočka\tN1\nkočky\tkočka\tN2\n' > an.tsv
printf 'kočky\tkočka\tN2\npes\tpes\tN1\n' > gen.tsv
vorla build -o an.dict an.tsv > /dev/null
vorla build --generator -o small.dict gen.tsv > /dev/null
run vorla lexeme -d an.dict -g small.dict -f tsv kočka
run vorla lexeme -d an.dict -g small.dict kočka
run vorla lexeme -d an.dict kočka
# Each file in its place: the metadata block tells a generator from an analyser.
run vorla lexeme -d gen.dict -g gen.dict kočka
run vorla lexeme -d an.dict -g an.dict kočka
vorla build --guesser -o an-g.dict an.tsv > /dev/null
run vorla lexeme -d an-g.dict -g small.dict kočka
