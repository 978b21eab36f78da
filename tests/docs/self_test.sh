#!/usr/bin/env bash
# doc_examples.py on a page of its own (data/page.md): a right example
# passes, with a file made by an earlier block, a time and a "..." line; a
# wrong one fails with a diff; a block marked not run is listed and not run.
set -u
out=$(python3 "$(dirname "$0")/doc_examples.py" --tool "$1" --source "$(dirname "$0")/data" "$(dirname "$0")/data/page.md")
status=$?
expected='page.md:18: $ vorla -d w.dict ženy
--- the documentation
+++ what it printed
@@ -1 +1 @@
-ženy	žena:Z8
+ženy	žena:Z7
4 commands run, 1 failed
not run:
  page.md:23: rm -rf / (shows a command that needs root)'
if [ "$status" = 1 ] && [ "$out" = "$expected" ]; then
  echo "doc_examples.py tells right, wrong and not-run examples apart"
  exit 0
fi
echo "exit status $status, output:"
printf '%s\n' "$out"
diff <(printf '%s\n' "$expected") <(printf '%s\n' "$out")
exit 1
