# --version gives the project's version; --help of the tool and of every
# subcommand goes to standard output with exit status 0 and starts with the
# usage line.
. "$(dirname "$0")/../lib.sh"
[ "$(vorla --version)" = "vorla $VORLA_VERSION" ] && echo "version matches the project"
vorla --help > help && echo "vorla --help: exit 0"
sed -n 3,4p help
for command in lookup build list info verify; do
  vorla "$command" --help > help && echo "vorla $command --help: exit 0"
  head -1 help
done
vorla -h | sed -n 4p
vorla -d x.dict --help | head -1
echo "== after --, -h is a word"
run vorla -d "$SAMPLE" -- -h
echo "== options each --help describes but its usage lines leave out"
for command in lookup build generate lexeme list info verify import dictionaries; do
  vorla "$command" --help > help
  synopsis=$(sed '/^$/q' help)
  grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' help | sed 's/^ *//' | while read -r option; do
    short=${option%%,*} long=${option##* }
    case "$long" in --help) continue ;; esac
    [ "$short" != "$option" ] && printf '%s\n' "$synopsis" | grep -qE -- "(^|[[ |])$short( |]|$)" && continue
    printf '%s\n' "$synopsis" | grep -qE -- "(^|[[ |])$long( |=|]|$)" || echo "$command: $long"
  done
done
