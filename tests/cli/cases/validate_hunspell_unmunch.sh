# dictionaries/validate-hunspell --encoding utf-8 --unmunch on a KOI8-R
# dictionary: the import for a UTF-8 dictionary, the stems check, and the
# distinct forms against unmunch's, read in KOI8-R, each side's surplus
# judged by hunspell -G.
. "$(dirname "$0")/../lib.sh"
for tool in hunspell unmunch; do
  command -v $tool > /dev/null || { echo "$tool is not installed (apt-get install hunspell hunspell-tools)"; exit 77; }
done
cp "$IMPORT_DATA"/ru.koi8r.aff "$IMPORT_DATA"/ru.koi8r.dic .
python3 "$DICTIONARIES/validate-hunspell" --vorla "$VORLA" --encoding utf-8 --unmunch "$PWD/ru.koi8r" 2>&1 |
  sed 's|/[^ ]*/ru\.koi8r\.tsv|WORK/ru.koi8r.tsv|'
echo "[exit ${PIPESTATUS[0]}]"
