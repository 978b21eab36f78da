# vorla import --encoding: a hunspell dictionary in KOI8-R comes out in
# UTF-8; by default and for a UTF-8 dictionary its Cyrillic entries are
# kept, for a Latin-2 one they are dropped and counted, and the list builds
# with the same option. lttoolbox paths likewise. An unknown SET is
# refused naming it and its line, leaving no output; a wrong --encoding is
# a usage error.
. "$(dirname "$0")/../lib.sh"
data=$IMPORT_DATA
cp "$data"/ru.koi8r.aff "$data"/ru.koi8r.dic .
run vorla import hunspell ru.koi8r.aff ru.koi8r.dic
run vorla import hunspell --encoding latin2 ru.koi8r.aff ru.koi8r.dic
run vorla import hunspell --encoding utf-8 ru.koi8r.aff ru.koi8r.dic -o ru.tsv
LC_ALL=C sort ru.tsv
# The entry count is what matters here.
run vorla build --encoding utf-8 -o ru.dict ru.tsv | sed "s/ entries,.*/ entries/"
# кот<n> and pes<n>.
printf '0\t1\tк\tк\n1\t2\tо\tо\n2\t3\tт\tт\n3\t4\t@0@\t<n>\n4\n' > mixed.att
printf '0\t5\tp\tp\n5\t6\te\te\n6\t7\ts\ts\n7\t8\t@0@\t<n>\n8\n' >> mixed.att
run vorla import lttoolbox mixed.att
run vorla import lttoolbox --encoding latin2 mixed.att
run vorla import lttoolbox --encoding utf-8 mixed.att
printf 'SET KOI8-X\nSFX A Y 1\nSFX A 0 s .\n' > unknown.aff
run vorla import hunspell unknown.aff ru.koi8r.dic -o unknown.tsv
run vorla import hunspell --encoding koi8-r ru.koi8r.aff ru.koi8r.dic
ls
