# lib.sh: what the command-line cases share; each case sources it first.
#
#   vorla ARGS...     the tool under test
#   run CMD ARGS...   prints "$ CMD ARGS", then what CMD wrote to standard
#                     output, its standard error with each line marked "2> ",
#                     and "[exit N]": one row of a table of commands; the
#                     sample's path is shown as $SAMPLE throughout
#   tiny_dict NAME    builds NAME.dict from the TSV on standard input (type 2)
set -u

vorla() { "$VORLA" "$@"; }

run() {
  local shown="$*"
  printf '$ %s\n' "${shown//"$SAMPLE"/\$SAMPLE}"
  local status=0
  "$@" > .run.out 2> .run.err || status=$?
  local path
  path=$(printf '%s' "$SAMPLE" | sed 's/[][\.*^$|]/\\&/g')
  sed "s|$path|\$SAMPLE|g" .run.out
  sed "s|$path|\$SAMPLE|g; s/^/2> /" .run.err
  echo "[exit $status]"
  rm -f .run.out .run.err
}

tiny_dict() {
  cat > "$1.tsv"
  "$VORLA" build -t 2 -o "$1.dict" "$1.tsv" > /dev/null || { echo "cannot build $1.dict" >&2; exit 1; }
}
