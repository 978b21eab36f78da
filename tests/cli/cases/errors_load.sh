# A dictionary that does not load: the loader's one line on standard error
# and exit status 1, for every subcommand that reads one; where the file
# cannot be opened the tool adds why (no such file, a folder); nothing else
# is printed and standard input is not read.
. "$(dirname "$0")/../lib.sh"
mkdir directory.dict
printf 'not a dictionary, longer than twenty bytes' > text.dict
printf '\\fsa\005' > short.dict
for dict in missing.dict directory.dict text.dict short.dict; do
  echo ženy | run vorla -d "$dict"
done
run vorla list missing.dict
run vorla list --raw text.dict
run vorla info short.dict
run vorla verify directory.dict
echo "== through VORLA_DICTIONARY"
VORLA_DICTIONARY=text.dict run vorla ženy
