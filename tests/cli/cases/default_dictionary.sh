# Which dictionary a lookup uses: -d, else VORLA_DICTIONARY (when not
# empty), else the sample dictionary beside the executable.
. "$(dirname "$0")/../lib.sh"
printf 'ženy\tmini\tM\n' | tiny_dict mini
echo "== VORLA_DICTIONARY=mini.dict"
VORLA_DICTIONARY=mini.dict run vorla ženy
VORLA_DICTIONARY=mini.dict run vorla -d "$SAMPLE" ženy
echo "== VORLA_DICTIONARY empty"
VORLA_DICTIONARY= run vorla ženy
echo "== VORLA_DICTIONARY unset"
run vorla ženy
