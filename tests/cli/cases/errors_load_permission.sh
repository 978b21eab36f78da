# A dictionary the user may not read: the loader's line, then the tool's
# reason. Skipped as root, who may read every file.
. "$(dirname "$0")/../lib.sh"
[ "$(id -u)" != 0 ] || { echo "run as root: every file is readable"; exit 77; }
printf 'ženy\tžena\tN\n' | tiny_dict words
chmod 000 words.dict
run vorla -d words.dict ženy
