# lib.sh: what the command-line cases share; each case sources it first.
#
#   vorla ARGS...     the tool under test
#   run CMD ARGS...   prints "$ CMD ARGS", then what CMD wrote to standard
#                     output, its standard error with each line marked "2> ",
#                     and "[exit N]": one row of a table of commands; the
#                     sample's path is shown as $SAMPLE throughout
#   tiny_dict NAME    builds NAME.dict from the TSV on standard input (type 2)
#   no_block IN OUT   OUT is IN without its metadata block and with
#                     version_minor 0 instead of vorla's mark for a block: a
#                     dictionary as other builders write them
#   put FILE OFFSET BYTE...  overwrites bytes in place (printf escapes)
# Builds record a fixed creation time (SOURCE_DATE_EPOCH), so that the
# metadata block, and what the cases print of it, is the same every run.
set -u
export SOURCE_DATE_EPOCH=0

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

put() {
  local file=$1 offset=$2
  shift 2
  printf "$@" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

no_block() {
  local size length
  size=$(stat -c %s "$1")
  length=$(tail -c 4 "$1" | od -An -tu4 | tr -d ' ')
  head -c $((size - length)) "$1" > "$2"
  put "$2" 10 '\000\000'  # version_minor: vorla's mark says a block ends the file
}
