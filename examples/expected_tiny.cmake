# Words and expected output of the examples on the tiny dictionary of the
# tests (tests/install/tiny_dict.sh): its one entry kočky -> kočka.
set(words_c kočky Kočky KOČKY kocky)
set(expected_c "kočky\tkočka\nKočky\tkočka\nKOČKY\tkočka\nkocky\t-\n")
set(words_c_accents kocky Kocky kočky KOCKY)
set(expected_c_accents "kocky\tkočka\nKocky\tkočka\nkočky\tkočka\nKOCKY\tkočka\n")
set(words_cpp kočky Kočky pes)
set(expected_cpp "kočky\tkočka\nKočky\tkočka\npes\t-\n4 threads x 200 rounds: every answer as in the first pass\n")
set(words_python kočky KOCKY pes)
set(expected_python "kočky\texact\tkočka\nKOCKY\taccents-case\tkočka\npes\t-\n")
