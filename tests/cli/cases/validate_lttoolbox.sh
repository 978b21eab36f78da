# dictionaries/validate-lttoolbox on the importer's tiny analyser, compiled
# with lt-comp here: lt-proc's analyses of a short text against the lookup's
# in the imported dictionary (so the script reads the tool's tsv as it is
# now), capitalised and unknown words among them; then the same from the
# imported list alone (--list), which must agree.
. "$(dirname "$0")/../lib.sh"
for tool in lt-comp lt-proc lt-print; do
  command -v $tool > /dev/null || { echo "$tool is not installed (apt-get install lttoolbox lttoolbox-dev)"; exit 77; }
done
lt-comp lr "$IMPORT_DATA/tiny.dix" tiny.bin > /dev/null
printf 'Žena a ženy z PRAHY ode dne... Praha, ženu dát pozor pra 42\n' > text.txt
python3 "$DICTIONARIES/validate-lttoolbox" --vorla "$VORLA" --work work tiny.bin text.txt 2>&1 |
  sed 's|/[^ ]*/tiny\.tsv|WORK/tiny.tsv|'
echo "[exit ${PIPESTATUS[0]}]"
ls work
echo "== --list --encoding utf-8: the imported list itself, as an exact lookup reads it"
python3 "$DICTIONARIES/validate-lttoolbox" --vorla "$VORLA" --list --encoding utf-8 --work work2 tiny.bin text.txt 2>&1 |
  sed 's|/[^ ]*/tiny\.tsv|WORK/tiny.tsv|'
echo "[exit ${PIPESTATUS[0]}]"
ls work2
