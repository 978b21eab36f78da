# The sample dictionary, taken when there is no -d and no VORLA_DICTIONARY,
# is named in one note on standard error when standard input is a terminal
# (run here under script(1)), and not otherwise.
. "$(dirname "$0")/../lib.sh"
command -v script > /dev/null || { echo "script(1) is not installed"; exit 77; }
script -qec true /dev/null < /dev/null > /dev/null 2>&1 ||
  { echo "no pseudo-terminal can be made here (script(1) failed)"; exit 77; }
printf 'ženy\tmini\tM\n' | tiny_dict mini
on_terminal() {
  script -qec "$*" /dev/null < /dev/null | tr -d '\r' | sed "s|$SAMPLE|\$SAMPLE|g"
}
echo "== a terminal, the sample"
on_terminal "$VORLA ženy 2>&1 >/dev/null"
echo "== a terminal, -d"
on_terminal "$VORLA -d mini.dict ženy 2>&1 >/dev/null"
echo "== a terminal, VORLA_DICTIONARY"
on_terminal "VORLA_DICTIONARY=mini.dict $VORLA ženy 2>&1 >/dev/null"
echo "== no terminal, the sample"
vorla ženy 2>&1 > /dev/null
