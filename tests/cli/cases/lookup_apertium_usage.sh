# vorla lookup --input-format apertium: the options that go with it and
# those that do not; a dictionary without word-characters reads words as
# runs of letters and digits.
. "$(dirname "$0")/../lib.sh"
run vorla lookup --input-format xml
run vorla lookup -z
run vorla lookup --dictionary-case
run vorla lookup --input-format apertium -f json
run vorla lookup --input-format apertium --text
run vorla lookup --input-format apertium ženy
printf 'Ženy[<b>]psa\\@ nic.[][\n]' > in.txt
run vorla lookup -d "$SAMPLE" --input-format apertium -i in.txt
