/*
 * vorla_compiler.h: the dictionary compiler (static library vorla_compiler).
 *
 * Builds dictionary files that the vorla library loads, from word lists.
 *
 * Input, UTF-8 text, one entry a line (a final "\r" is dropped):
 *   word-list mode   form TAB lemma TAB tags     (tags may be empty; for the
 *                                                 label types 3 and 131 the
 *                                                 third column is the label)
 *   raw mode         word ':' annotation         already in the type's layout;
 *                                                 lines starting with '!' and
 *                                                 '^' are prefix and stem
 *                                                 entries ("!prefix:", with
 *                                                 nothing after the ':')
 *   prefixes         one prefix a line, stored as '!' prefix ':'
 *   stems            a word list stored under '^', found after any prefix
 * Everything is converted to Latin-2 (ASCII and the 80 Latin-2 letters),
 * except the tags of types 1, 4, 129 and 132, which are stored as written
 * (in raw mode: the bytes after the annotation's first ':'); with
 * options.encoding utf8 the letters are stored as their UTF-8 bytes, any
 * character, and the counts of the annotations count those bytes.
 *
 * Output: a minimal automaton whose exact lookup of a form yields lemma ":"
 * tags (label ":" lemma for types 3 and 131; the form for type 130).
 *
 * Generators (options.kind "generator"): the same word lists, keyed the
 * other way: an exact lookup of a lemma yields form ":" tags, once for each
 * line of that lemma, so fsa_find_records gives the form as the record's
 * lemma and the stored lemma as its form. The annotation rebuilds the form
 * from the lemma with the type's layout (any type with tags: not 3, 130 or
 * 131); raw entries, prefixes and stems have no meaning there and are
 * refused. The lemma is the stored key and obeys a form's rules (not empty,
 * no ':', no leading '!' or '^', within a query's 100 bytes); a line that
 * breaks them is an error naming its file and line.
 *
 * Errors in the input throw build_error, naming the file and line; nothing
 * is written then, and an existing output file is left as it was.
 *
 * Example:
 *   vorla_build::options opt;
 *   opt.type = 2;
 *   vorla_build::summary s = vorla_build::build_file({"cs.tsv"}, "", "", opt, "cs.dict");
 *   vorla_build::verify_report v = vorla_build::verify_file("cs.dict", {"cs.tsv"}, "", "", opt);
 */
#ifndef VORLA_COMPILER_H
#define VORLA_COMPILER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorla_build {

/* How a dictionary stores its letters, the kind its header names:
 *   latin2     one byte a letter, ASCII and the 80 Latin-2 letters (kind
 *              'L'); a line with any other character is an error
 *   utf8       the UTF-8 bytes of the letters, any character (kind 'U')
 *   automatic  latin2 when every letter of the input fits it (the same
 *              bytes as a latin2 build), else utf8; summary.encoding tells
 *              which (vorla build's default) */
enum class letter_encoding { latin2, utf8, automatic };

struct options {
  int type = 2;                /* dictionary type: 1..7 or 129..135 */
  bool raw = false;            /* lines are word:annotation already */
  int goto_length = 0;         /* 1..8, or 0 for the smallest that fits */
  letter_encoding encoding = letter_encoding::latin2;
  /* Bytes of records each of the two sorting passes (entries, then result
   * sizes) keeps in memory before sorted runs go to temporary files; the
   * build's memory is at most about twice this plus the automaton. */
  size_t sort_memory = size_t(64) << 20;
  /* Threads that parse, encode and sort (the automaton is built on one);
   * 0 for one per core. The output does not depend on it. */
  unsigned threads = 0;
  /* Folder for the sort's temporary files; "" for $TMPDIR, else /tmp. The
   * files are unnamed and vanish with the build, even a killed one. */
  std::string temp_dir;
  /* What the dictionary is, recorded in its metadata block as "kind":
   * "analyser" (form -> lemma and tags), "generator" or "guesser". */
  std::string kind = "analyser";
  /* The user's metadata pairs, in order, recorded after the compiler's own
   * (kind, entries, created, builder): language (BCP 47), licence (SPDX),
   * source, tagset, description, or any other. A key is non-empty, without
   * '=' or control characters, and not one of the compiler's four; keys and
   * values are UTF-8 without NUL; a key given twice is an error. */
  std::vector<std::pair<std::string, std::string>> metadata;
  /* An analyser's word characters besides letters and digits (UTF-8, the
   * alphabet an imported lttoolbox analyser names), recorded as the pair
   * "word-characters" when not empty; the apertium stream reads words by
   * them. Checked as a metadata value. */
  std::string word_characters;
  /* false: the entries of one form are stored in byte order, each node's
   * arcs in ascending letter order (the smallest file). true: the forms
   * still in byte order, but each form's entries in the order of the input
   * lines, as far as the automaton can hold it: entries are stored in the
   * order their first line came, except that entries sharing a beginning
   * stay together (the first one's place decides) and an entry that begins
   * another comes before it. Every reader of the format then answers a
   * form in that order, and its folding lookups follow too. Not for
   * guessers. */
  bool keep_order = false;
  /* Entries whose form an automaton cannot hold (':' inside, '!' or '^'
   * first), as "form TAB lemma TAB tags" lines, recorded as the pair
   * "unstorable-entries" when not empty; the apertium stream answers them.
   * Checked as a metadata value. */
  std::string unstorable_entries;
  /* The pattern table of an imported lttoolbox analyser (its loops, such as
   * number patterns, and its sections of other kinds than standard; the
   * format is in importers/lttoolbox.h), recorded as the pair "patterns"
   * when not empty; the apertium stream matches it. Checked as a metadata
   * value. With word_characters, the compiler also records the stored forms
   * holding another character than a word character (letters, digits and
   * word_characters) as "special-forms", one a line, so that the stream
   * need not walk every entry to find them. */
  std::string patterns;
};

/* Reads KEY=VALUE into key and value (the first '=' splits). Throws
 * build_error naming where (file and line, or "" and 0 for an option) when
 * there is no '=' or the pair is not a valid metadata pair. */
void parse_metadata_pair(const std::string& text, std::string& key, std::string& value,
                         const std::string& where_file = "", uint64_t where_line = 0);

/* The pairs of a metadata file: one KEY=VALUE a line (a final "\r" dropped;
 * empty lines and lines starting with '#' skipped; "\t", "\n" and "\\" in a
 * value stand for a tab, a line end and a backslash). Throws build_error. */
std::vector<std::pair<std::string, std::string>> read_metadata_file(const std::string& path);

struct summary {
  uint64_t lines = 0;       /* lines read, from every file */
  letter_encoding encoding = letter_encoding::latin2; /* latin2 or utf8: what was built */
  uint64_t entries = 0;     /* distinct entries stored */
  uint64_t duplicates = 0;  /* lines whose entry was there already (merged) */
  uint64_t prefixes = 0;    /* distinct prefix entries ('!') */
  uint64_t stems = 0;       /* distinct stem entries ('^') */
  uint64_t nodes = 0;       /* states of the minimal automaton */
  uint64_t arcs = 0;
  uint64_t next_node_arcs = 0;  /* arcs written with the next-node flag */
  uint64_t image_bytes = 0;
  uint64_t file_bytes = 0;      /* header + image + metadata block */
  int goto_length = 0;
  uint16_t max_result = 0;         /* header fields as written */
  uint16_t max_results_count = 0;
  uint32_t max_results_size = 0;
  size_t sort_spills = 0;  /* sorted runs written to temporary files */
  double seconds = 0;      /* wall time of the build */
  std::vector<std::string> warnings; /* e.g. an input without entries */
  /* The form whose lookup walks the most arcs to enumerate its entries, and
   * that count: past vorla_max_arcs_per_lookup its lookups stop early. */
  std::string heaviest_form;
  uint64_t heaviest_form_arcs = 0;
  /* Some lemma and some tags hold ':': records split such lemmas wrongly. */
  bool colon_in_lemma_and_tags = false;
};

/* An error in the input or the options. file is empty and line 0 when it
 * concerns no line; what() reads "file:line: message" (or just the message). */
class build_error : public std::runtime_error {
 public:
  build_error(std::string file, uint64_t line, const std::string& message);
  const std::string& file() const { return file_; }
  uint64_t line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  uint64_t line_;
  std::string message_;
};

/* The build_error of a Latin-2 build at a letter outside Latin-2; an
 * automatic build then builds UTF-8 instead. */
class not_latin2_error : public build_error {
 public:
  using build_error::build_error;
};

enum class phase { reading, sorting, building, writing, verifying };
/* Called now and then with the phase and the lines or entries done so far. */
using progress_fn = std::function<void(phase, uint64_t)>;

/* Builds output_path from the word lists (or raw files) in inputs, the
 * prefixes and the stems ("" for none). Streams: lines are read, sorted in
 * bounded memory and added to the automaton one by one. Throws build_error
 * for bad input, std::runtime_error for I/O failures; output_path is then
 * untouched. */
summary build_file(const std::vector<std::string>& inputs, const std::string& prefixes_file,
                   const std::string& stems_file, const options& opt,
                   const std::string& output_path, const progress_fn& progress = {});

/* The same from texts in memory; returns the dictionary's bytes. Errors name
 * the files "<words>", "<prefixes>" and "<stems>". */
std::string build_in_memory(const std::string& words, const std::string& prefixes,
                            const std::string& stems, const options& opt,
                            summary* result = nullptr);

/* Whether a build with opt stores the word-list line "form<TAB>lemma<TAB>tags"
 * (UTF-8, no line end) as an entry: true when it does; false when the build
 * would refuse it, with the build's message (no file or line) in *why when
 * why is not NULL. For the tools that write word lists (vorla import), so
 * that they write no line the compiler refuses. With opt.encoding automatic:
 * whether a latin2 or a utf8 build stores it. */
bool accepts_word_line(const options& opt, std::string_view line, std::string* why);

struct verify_report {
  uint64_t checked = 0;   /* lookups made */
  uint64_t failures = 0;  /* lookups whose expected string was missing */
  uint64_t skipped = 0;   /* prefix checks whose word is also a stored form */
  std::vector<std::string> messages;  /* the first few failures, readable */
  bool ok() const { return failures == 0; }
};

/* Loads the dictionary with the library, runs its structural check, and looks
 * up every form of the inputs exactly as written (flag 4), checking that the
 * expected string is among the results. Stem entries are looked up as
 * '^' stem, and each prefix once through the prefix route, in front of the
 * first stem. Throws build_error for bad input like build_file. With
 * opt.encoding automatic, the encoding the dictionary's header names. */
verify_report verify_file(const std::string& dictionary_path,
                          const std::vector<std::string>& inputs,
                          const std::string& prefixes_file, const std::string& stems_file,
                          const options& opt, const progress_fn& progress = {});

/* verify_file for texts in memory (as build_in_memory takes them). */
verify_report verify_in_memory(const std::string& dictionary_path, const std::string& words,
                               const std::string& prefixes, const std::string& stems,
                               const options& opt);

/* Guessers: the endings of the word lists' forms with the lemma rules and
 * tags seen with them, counted, as a dictionary file that fsa_guess reads
 * (layout in guesser.cpp and docs/guessing.md). Inputs are word lists
 * (form TAB lemma TAB tags); lines whose lemma holds ':' are skipped. */
struct guesser_options {
  int longest_ending = 9;      /* letters; endings 0..this long are counted (9: measured) */
  int goto_length = 0;         /* 1..8, or 0 for the smallest that fits */
  bool case_classes = true;    /* capitalised forms counted apart */
  int min_count = 1;           /* endings of 2+ letters seen fewer times are not stored */
  /* How the guesser stores its letters; with utf8, endings, the letters a
   * rule cuts and its front letters count characters, not bytes. */
  letter_encoding encoding = letter_encoding::latin2;
  /* The user's metadata pairs, recorded after kind "guesser", entries,
   * created and builder, as for a dictionary (the same keys are reserved). */
  std::vector<std::pair<std::string, std::string>> metadata;
};

struct guesser_summary {
  uint64_t lines = 0;       /* lines read */
  uint64_t skipped = 0;     /* lines skipped (lemma with ':', path too long) */
  uint64_t endings = 0;     /* distinct endings counted */
  uint64_t pruned = 0;      /* endings not stored: rare, or ranking as a shorter one */
  uint64_t entries = 0;     /* entries stored (ending, rule, tags) */
  uint64_t nodes = 0;
  uint64_t arcs = 0;
  uint64_t file_bytes = 0;
  int goto_length = 0;
  double seconds = 0;
  letter_encoding encoding = letter_encoding::latin2; /* latin2 or utf8: what was built */
};

/* Builds a guesser into output_path (written atomically). Holds every line
 * in memory as about 30 bytes (its longest ending, its rule and tags
 * interned, its first letters), then the entries stored. Throws
 * build_error for bad input, std::runtime_error for I/O failures. */
guesser_summary build_guesser_file(const std::vector<std::string>& inputs,
                                   const guesser_options& opt, const std::string& output_path);

/* The same from a word list in memory ("<words>" in errors); returns the
 * file's bytes. */
std::string build_guesser_in_memory(const std::string& words, const guesser_options& opt,
                                    guesser_summary* result = nullptr);

}  // namespace vorla_build

#endif
