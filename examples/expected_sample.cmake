# Words and expected output of the examples on the sample dictionary
# (data/sample.tsv): found as written, found through a lower-cased retry,
# found several times, found only with accents or case ignored, not found.
set(words_c ženy Dobrého Česky ČESKÝ hrad)
set(expected_c "ženy\tžena:Z7\nDobrého\tdobrý:Y3\nČesky\tčeský:R6\nČESKÝ\tČeský:-\nČESKÝ\tčeský:-\nhrad\t-\n")
set(words_c_accents zeny cesky Cesky)
set(expected_c_accents "zeny\tžena:Z7\ncesky\tčeský:R6\ncesky\tčeský:-\nCesky\tČeský:-\nCesky\tčeský:R6\nCesky\tčeský:-\n")
set(words_cpp ženy Dobrého ČESKÝ hrad)
set(expected_cpp "ženy\tžena:Z7\nDobrého\tdobrý:Y3\nČESKÝ\tČeský:-\nČESKÝ\tčeský:-\nhrad\t-\n4 threads x 200 rounds: every answer as in the first pass\n")
set(words_python ženy CESKY hrad)
set(expected_python "ženy\texact\tžena:Z7\nCESKY\taccents-case\tČeský:-\nCESKY\taccents-case\tčeský:R6\nCESKY\taccents-case\tčeský:-\nhrad\t-\n")
