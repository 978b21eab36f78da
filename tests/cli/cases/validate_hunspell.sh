# dictionaries/validate-hunspell on a tiny dictionary and text: the stems
# check, then the text's tokens that hunspell accepts looked up in the
# imported dictionary (so the script reads the tool's tsv as it is now); a
# form outside ISO-8859-2 shows the missing-token class.
. "$(dirname "$0")/../lib.sh"
command -v hunspell > /dev/null || { echo "hunspell is not installed (apt-get install hunspell)"; exit 77; }
printf 'SET UTF-8\nSFX A Y 1\nSFX A 0 s .\n' > tiny.aff
printf '3\nmāma/A\nkočka/A\ncat/A\n' > tiny.dic
printf 'Māma a kočkas, cats māmas! Cat.\n' > text.txt
python3 "$DICTIONARIES/validate-hunspell" --vorla "$VORLA" "$PWD/tiny" text.txt 2>&1 |
  sed 's|/[^ ]*/tiny\.tsv|WORK/tiny.tsv|'
echo "[exit ${PIPESTATUS[0]}]"
