// commands.cpp: the table of the tool's subcommands: each one's usage, its
// help and its options, every option with its own help. The parser reads
// the options from here and --help is printed from here, so an option
// cannot be accepted without being described; tools/vorla.1 is compared
// with this table by a test.
#include "options.h"

namespace vorla_cli {

namespace {

// Shared by the command entries below, each of which puts a copy last in its option list, so help
// closes the list of options whatever the command. The four values show the layout of a row: the
// short letter, or 0 when the option has a long name alone; the long name; the name of its
// argument, or nullptr when it takes none; and the help text. A row with nullptr is a plain
// switch, so the word after it on the command line is not its value.
const option_spec help_option{'h', "help", nullptr, "print this help"};

// Builds the table in one go, an entry per subcommand. The values of an entry stand in a fixed
// order: name, usage, a one-line summary, the description, the option rows and a closing text,
// which is "" when there is nothing to add. The compiler cannot tell two swapped texts apart, so
// the order needs care. Descriptions and non-empty closing texts end with a line end; usages,
// summaries and option helps do not, though they may hold line ends inside. Their indentation is
// part of the text, as continuation lines and columns are aligned by hand.
std::vector<command_spec> make_commands() {
  // Filled by push_back, which may move the entries as the vector grows; no pointer to an entry
  // may be kept until the finished table sits in commands().
  std::vector<command_spec> all;
  // As lookup is also the default, each command name here hides a word: "vorla list" runs list,
  // and "vorla lookup list" looks the word "list" up. --text is a switch, so in "vorla --text
  // FILE" the word FILE stays an operand and is analysed as text, which is why the closing text
  // points to -i. The mode names must match those parse_mode() accepts, and the 100 bytes are
  // max_query_bytes in cli.h; both are repeated here as plain text, so a change there has to be
  // made here by hand. Defaults such as 10 guesses are likewise described here, not set.
  all.push_back(
      {"lookup",
       "vorla [lookup] [-d DICT] [-m MODE] [-f FORMAT] [-e ENC] [-j N] [--text] [-i FILE]...\n"
       "                      [--guesser GUESS [--guesses N]] [--no-check] [WORD...]\n"
       "       vorla lookup --input-format apertium [-z] [--dictionary-case] [-d DICT] [-i FILE]...",
       "look words up (the default when the first argument is no command)",
       "Looks each WORD up and prints its analyses; without words, looks up each\n"
       "line of standard input, or of each -i FILE (a CR before the line end is\n"
       "dropped). With --text the WORDs, lines or files are running text.\n",
       {{'d', "dictionary", "DICT",
         "the dictionary; default $VORLA_DICTIONARY, else the\n"
         "bundled sample dictionary"},
        {'m', "mode", "MODE",
         "exact         as written, then with the rest and then the\n"
         "              first letter lower-cased (the default)\n"
         "as-written    exactly as written, no retries\n"
         "accents       as exact, a plain letter also matching its\n"
         "              accented forms\n"
         "case          any case\n"
         "accents-case  any case and any accent"},
        {'f', "format", "FORMAT",
         "text      WORD<TAB>ANALYSIS per analysis, WORD<TAB>+? when\n"
         "          there is none, a blank line after each word\n"
         "          (the default)\n"
         "tsv       WORD<TAB>LEMMA<TAB>TAGS<TAB>FORM<TAB>HOW per\n"
         "          analysis; WORD<TAB>+? and three empty fields\n"
         "json      one line per word: {\"word\": ..., \"results\":\n"
         "          [...], \"analyses\": [{\"form\", \"lemma\", \"tags\",\n"
         "          \"how\"}, ...]}; with --text also \"line\", \"start\"\n"
         "          and \"end\" (byte offsets in the line)\n"
         "lemma     WORD<TAB>LEMMA<TAB>... its distinct lemmas\n"
         "apertium  ^word/lemma<tags>/...$, ^word/*word$ when unknown;\n"
         "          the text between words kept\n"
         "cg        constraint-grammar cohorts: \"<word>\", then\n"
         "          <TAB>\"lemma\" tags per reading, \"word\" ? when\n"
         "          unknown; punctuation as cohorts tagged PUNCT"},
        {'e', "encoding", "ENC",
         "utf-8 (the default) or latin2 (ISO-8859-2) input; the\n"
         "output is UTF-8"},
        {'i', "input", "FILE",
         "read FILE instead of standard input (repeatable; - is\n"
         "standard input)"},
        {'j', "jobs", "N", "analyse with N threads; the output keeps the input's order"},
        {0, "guesser", "GUESS",
         "guess the words DICT lacks from their endings with GUESS\n"
         "(vorla build --guesser), best first, how \"guess\" and a\n"
         "score in every format"},
        {0, "guesses", "N", "at most N guesses a word (default 10)"},
        {0, "text", nullptr,
         "running text: every word, a word being a run of letters\n"
         "and digits of any script; a stored form holding spaces,\n"
         "apostrophes, hyphens or periods is taken whole"},
        {0, "input-format", "FORMAT",
         "text      words or running text (the default)\n"
         "apertium  the stream of an apertium deformatter, answered\n"
         "          as an lttoolbox analyser's analysis step: text\n"
         "          between units, escapes and [superblanks] kept;\n"
         "          words cut by the dictionary's word-characters;\n"
         "          with -f cg as cg-conv -a writes the stream"},
        {'z', "null-flush", nullptr,
         "with --input-format apertium: answer and flush at each\n"
         "NUL, writing a NUL"},
        {0, "dictionary-case", nullptr,
         "with --input-format apertium: lemmas as stored, not\n"
         "capitalised as the word is"},
        {0, "no-check", nullptr,
         "use a dictionary whose metadata block says it is damaged\n"
         "or cut short (refused otherwise)"},
        help_option},
       "A word that is not valid UTF-8, holds characters outside ISO-8859-2 or is\n"
       "longer than 100 bytes gets no analyses; lines that are not valid UTF-8 are\n"
       "counted on standard error at the end. 'vorla --text FILE' looks up the text\n"
       "\"FILE\": use 'vorla --text -i FILE' to read a file.\n"});
  // The type ranges are those of is_known_type(): 7 and 129 are accepted, 8 and 128 are not.
  // Status 3 for --verify lies outside the three exit constants of cli.h, so a script can tell a
  // result that fails its check from a build that failed (1) or wrong usage (2). --min-count
  // spares one-letter endings: with N = 3, a two-letter ending seen twice is left out, a
  // one-letter ending seen once stays. Backslashes meant for the reader are doubled in the source:
  // the four in the --meta-file help print as two.
  all.push_back(
      {"build",
       "vorla build [-t TYPE] [--raw] [--generator | --guesser [--ending N] [--min-count N] [--no-case-classes]]\n"
       "                   [--prefixes FILE] [--stems FILE] [--goto N] [--encoding ENC]\n"
       "                   [--meta KEY=VALUE] [--meta-file FILE] [--word-characters FILE] [--unstorable FILE]\n"
       "                   [--patterns FILE] [--keep-order] [-j N] [--tmpdir DIR] [--verify] -o OUT INPUT...",
       "compile word lists into a dictionary",
       "Compiles word lists into a dictionary file.\n",
       {{'t', "type", "TYPE",
         "the dictionary type: 1 to 7 or 129 to 135; default 2,\n"
         "whose entries decode to lemma:tags"},
        {0, "raw", nullptr,
         "the inputs hold entries \"form:annotation\" already in the\n"
         "type's layout, not \"form<TAB>lemma<TAB>tags\" lines"},
        {0, "generator", nullptr,
         "build a generator: the same lines keyed by the lemma,\n"
         "for 'vorla generate' (types with tags only; no --raw,\n"
         "--prefixes or --stems)"},
        {0, "prefixes", "FILE", "prefixes, one a line, for the prefix + stem route"},
        {0, "stems", "FILE", "a word list of stems, found behind any prefix"},
        {0, "goto", "N", "goto_length 1 to 8 (default: the smallest that fits)"},
        {0, "encoding", "ENC",
         "how letters are stored: latin2 (a letter outside\n"
         "Latin-2 is an error) or utf-8 (any script); default:\n"
         "latin2 when every letter of the lists fits it, else utf-8"},
        {0, "meta", "KEY=VALUE",
         "a pair for the dictionary's metadata block (repeatable):\n"
         "language (BCP 47), licence (SPDX), source, tagset,\n"
         "description, or any other key without '='"},
        {0, "meta-file", "FILE",
         "pairs from FILE, one KEY=VALUE a line ('#' comments;\n"
         "\\n, \\t and \\\\ in a value for a line end, a tab, a\n"
         "backslash)"},
        {0, "word-characters", "FILE",
         "the characters besides letters and digits that words\n"
         "hold, for the apertium stream: FILE's text, a final line\n"
         "end dropped (vorla import lttoolbox --word-characters)"},
        {0, "unstorable", "FILE",
         "entries whose form the dictionary cannot hold (':' inside,\n"
         "'!' or '^' first), form<TAB>lemma<TAB>tags lines, for the\n"
         "apertium stream (vorla import lttoolbox --unstorable)"},
        {0, "patterns", "FILE",
         "the pattern table the apertium stream matches (numbers),\n"
         "from 'vorla import lttoolbox --patterns'"},
        {0, "keep-order", nullptr,
         "answer each form's lines in the order the inputs give\n"
         "them (as far as lines sharing a beginning allow), not in\n"
         "byte order; a somewhat larger file"},
        {'j', "jobs", "N",
         "threads that read, encode and sort (default: one per\n"
         "core); the output is the same whatever N"},
        {0, "tmpdir", "DIR",
         "folder for the sort's temporary files (default\n"
         "$TMPDIR, else /tmp)"},
        {0, "verify", nullptr,
         "look every input line up in the result afterwards;\n"
         "exit status 3 when that fails"},
        {0, "guesser", nullptr,
         "build a guesser instead: the word lists' endings with\n"
         "the lemma rules and tags seen with them, counted"},
        {0, "ending", "N", "the guesser's longest ending, 0 to 30 letters (default 9)"},
        {0, "min-count", "N",
         "the guesser leaves out endings of two letters and more\n"
         "seen fewer than N times (default 1)"},
        {0, "no-case-classes", nullptr, "count capitalised forms with the others"},
        {'o', "output", "OUT",
         "the dictionary file to write (replaced only on success;\n"
         "refused when it is one of the inputs)"},
        help_option},
       "Input is UTF-8, one entry a line. Ends with a one-line summary; on a terminal,\n"
       "standard error shows the phase and count while it works. The file ends with a\n"
       "metadata block: kind, entries, created (UTC; $SOURCE_DATE_EPOCH when set),\n"
       "builder, the --meta pairs, and a CRC-32C of header and image.\n"});
  // Works on files made by "vorla build --generator". Both usage lines show -d without brackets
  // because, unlike in lookup, there is no default dictionary to fall back on. A query's own
  // pattern, given after a TAB, comes before --tags, which serves queries without one. A pattern
  // has to cover the whole tag string: <n>* matches <n><sg>, while <n> matches just the string
  // <n>. In tsv the line for a lemma without forms ends in a TAB, so it keeps the three columns of
  // the other lines.
  all.push_back(
      {"generate",
       "vorla generate -d GEN [-m MODE] [-f FORMAT] [-j N] [--tags PATTERN] [--no-check] [QUERY...]\n"
       "       vorla generate --input-format apertium [-z] [--no-marks] -d GEN [-i FILE]...",
       "give the word forms of a lemma (a generator)",
       "Gives the word forms of each lemma from a generator (vorla build --generator).\n"
       "A QUERY is a lemma, or a lemma, a TAB and a tag pattern; without queries, each\n"
       "line of standard input is one.\n",
       {{'d', "dictionary", "GEN", "the generator"},
        {'m', "mode", "MODE",
         "how the lemma is matched, as in lookup: exact (the\n"
         "default), as-written, accents, case, accents-case"},
        {'f', "format", "FORMAT",
         "text  LEMMA<TAB>FORM:TAGS per form, LEMMA<TAB>+? when\n"
         "      none matches, a blank line after each query\n"
         "      (the default)\n"
         "tsv   STORED-LEMMA<TAB>FORM<TAB>TAGS per form,\n"
         "      LEMMA<TAB>+?<TAB> when none matches\n"
         "json  one line per query: {\"lemma\": ..., \"tags\": ...,\n"
         "      \"forms\": [{\"lemma\", \"form\", \"tags\"}, ...]}"},
        {'j', "jobs", "N", "answer with N threads; the output keeps the input's order"},
        {0, "tags", "PATTERN", "the tag pattern of queries that give none"},
        {'i', "input", "FILE",
         "with --input-format apertium: read FILE instead of\n"
         "standard input (repeatable; - is standard input)"},
        {0, "input-format", "FORMAT",
         "lines     a query a line (the default)\n"
         "apertium  the stream of an apertium transfer step,\n"
         "          answered as an lttoolbox generator's generation\n"
         "          step (lt-proc -g): ^lemma<tags>$ units become\n"
         "          their forms, #lemma when there is none; the text\n"
         "          between units kept"},
        {'z', "null-flush", nullptr,
         "with --input-format apertium: answer and flush at each\n"
         "NUL, writing a NUL"},
        {0, "no-marks", nullptr,
         "with --input-format apertium: no '#' for a unit without\n"
         "forms, '*', '%' and '@' dropped (lt-proc -n)"},
        {0, "no-check", nullptr, "use a file whose metadata block is damaged"},
        help_option},
       "A tag pattern is the exact tag string or a pattern over the whole of it:\n"
       "* any run, ? one character, [abc] [a-z] one of a set, [!abc] or [^abc] one\n"
       "not in it, \\c the character c. Forms come in stored order. A bad query on\n"
       "standard input is reported with its line number and skipped (exit status 1).\n"});
  // Needs two files that belong together: DICT turns the word into lemmas and GEN turns each lemma
  // into forms. They should come from the same word lists, since a lemma found in DICT but not
  // held by GEN has no forms to give. Here -g is --generator with a file as its value, while in
  // build and import --generator is a switch without one; the meaning of an option name therefore
  // depends on the command, and a row must be sought in the list of the command being run.
  all.push_back(
      {"lexeme", "vorla lexeme [-d DICT] -g GEN [-m MODE] [-f FORMAT] [--no-check] [WORD...]",
       "give the whole paradigm of a word",
       "Gives the whole paradigm of each lemma of each WORD: analyses it with DICT,\n"
       "then generates every lemma found with GEN; without words, one per line of\n"
       "standard input.\n",
       {{'d', "dictionary", "DICT",
         "the analysing dictionary; default $VORLA_DICTIONARY,\n"
         "else the bundled sample dictionary"},
        {'g', "generator", "GEN", "the generator built from the same word lists"},
        {'m', "mode", "MODE", "how the word is analysed, as in lookup"},
        {'f', "format", "FORMAT",
         "text  WORD<TAB>LEMMA, then <TAB>FORM<TAB>TAGS per form,\n"
         "      a blank line after each word (the default)\n"
         "tsv   WORD<TAB>LEMMA<TAB>FORM<TAB>TAGS per form;\n"
         "      WORD<TAB>+? when it has no analysis\n"
         "json  one line per word: {\"word\": ..., \"lexemes\":\n"
         "      [{\"lemma\": ..., \"forms\": [{\"form\", \"tags\"}]}]}"},
        {0, "no-check", nullptr, "use files whose metadata block is damaged"},
        help_option},
       ""});
  // Two separate refusals can be lifted here. --no-check concerns the metadata block: without it
  // the dictionary constructor throws for a damaged or truncated file, while a file with no block
  // passes. --force concerns the automaton itself, where a fault such as a cycle can make the walk
  // enormous; a file with both kinds of fault needs both switches. The bar between --raw and -f is
  // usage text, and nothing in the two rows says that they exclude each other. Stopping early for
  // head is the closed_pipe case, which ends with status 0.
  all.push_back(
      {"list", "vorla list [--raw | -f FORMAT] [--no-check] [--force] DICT",
       "write every entry of a dictionary",
       "Writes every entry of the dictionary, one a line, as stored: the word form,\n"
       "':' and the encoded annotation, converted from ISO-8859-2 to UTF-8.\n",
       {{'f', "format", "FORMAT",
         "entries  the entries as stored (the default)\n"
         "tsv      FORM<TAB>LEMMA<TAB>TAGS per entry, decoded as\n"
         "         a lookup decodes it, and <TAB>LABEL in types\n"
         "         3 and 131; stems as ^FORM, prefixes as !PREFIX"},
        {0, "raw", nullptr,
         "write exactly what the library's listing writes: the\n"
         "entries in ISO-8859-2, and four header figures on\n"
         "standard error"},
        {0, "no-check", nullptr,
         "list a dictionary whose metadata block says it is\n"
         "damaged or cut short (refused otherwise)"},
        {0, "force", nullptr,
         "list a dictionary whose structural check fails (its\n"
         "listing can run on for billions of lines)"},
        help_option},
       "The listing stops as soon as its reader goes away (`vorla list D | head`).\n"});
  // The option list holds help alone, with no --no-check: a bad metadata block is part of what
  // info reports, through the exit status as well, and not a reason to refuse the file. DICT is an
  // operand without brackets, so unlike lookup it has no default. The doubled backslashes print as
  // single ones, to show the reader how a tab, a line end or a backslash in a value appears; a
  // value holding them thus still takes one line.
  all.push_back(
      {"info", "vorla info DICT", "show a dictionary's header and figures",
       "Shows the dictionary's header fields, its load status, the figures of its\n"
       "automaton (entries, states, arcs, longest path), which need a sound structure,\n"
       "the check of its metadata block and the block's pairs (a tab, a line end and a\n"
       "backslash in a value shown as \\t, \\n and \\\\). Exits 1 when the structure or\n"
       "the block holds a fault.\n",
       {help_option},
       ""});
  // The checks go from cheap to costly: the block, then the structure, then the lookups, which
  // rely on a sound structure to walk the entries. --limit bounds that last part. With the
  // default, a dictionary of 9000000 entries has each one looked up, whereas one of 20000000 gets
  // its entry count and the structural check of its states, and the output says so. A run beyond
  // the limit therefore vouches for less than a full one does.
  all.push_back(
      {"verify", "vorla verify [--limit N] DICT", "check a dictionary whole",
       "Checks the whole dictionary: its metadata block (when it has one), its\n"
       "structure, then every entry, by looking up each word form as written and\n"
       "expecting one result per stored entry. Reports\n"
       "the first fault with its place; the exit status is 0 only for a sound file.\n",
       {{0, "limit", "N",
         "check at most N entries one by one (default 10000000);\n"
         "beyond it, verify tells the entry count first and checks\n"
         "only the structure of every state, and says so; the\n"
         "walk stops after 100 arcs an entry as well"},
        help_option},
       ""});
  // One option list serves both sources, as hunspell and lttoolbox are operands and not commands
  // of their own. The rows cannot say which source they belong to, so the help texts do, by
  // opening with "lttoolbox:" or "hunspell's". The three side files written here are read by the
  // build options of the same names, and a list made with --generator goes to "vorla build
  // --generator". -t and --encoding should equal those of the later build, because they decide
  // which lines are dropped: a list made for latin2 has already lost its other letters' entries,
  // and building it as utf-8 does not bring them back.
  all.push_back(
      {"import",
       "vorla import hunspell [-t TYPE] [--encoding ENC] [--tags auto|rules|fields] [--max-entries N]\n"
       "                      AFF DIC [-o OUT.tsv]\n"
       "       vorla import lttoolbox [-t TYPE] [--encoding ENC] [--max-entries N] ANALYSER.bin [-o OUT.tsv]\n"
       "                              [--word-characters FILE] [--unstorable FILE] [--patterns FILE]\n"
       "                              [--generator]",
       "turn a hunspell dictionary or an lttoolbox analyser into a word list",
       "Turns a lexical source into a word list (form<TAB>lemma<TAB>tags, UTF-8) for\n"
       "'vorla build'.\n"
       "\n"
       "  hunspell AFF DIC       every form the dictionary accepts outside compounds:\n"
       "                         prefixes, suffixes, cross products, a second suffix;\n"
       "                         the lemma is the dictionary word (or its st: field)\n"
       "  lttoolbox ANALYSER     every path of a compiled analyser (read through\n"
       "                         lt-print -H, or its AT&T text): kot<n><sg> gives lemma\n"
       "                         kot, tags <n><sg>; take<vblex># out gives lemma\n"
       "                         'take out', tags '<vblex># out'; in a joined\n"
       "                         analysis a<pr>+b<det> the part from '+' on stays\n"
       "                         in the tags; loops are not followed; the forms in\n"
       "                         byte order, each form's analyses in lt-proc's\n"
       "                         order, which 'vorla build --keep-order' keeps\n",
       {{0, "tags", "TAGS",
         "hunspell's tags:\n"
         "auto    morphological fields when the words carry\n"
         "        them, else rule names (the default)\n"
         "rules   rule names: affix flag and the rule's place\n"
         "        in its block, prefix first, joined by '+';\n"
         "        '-' for the word\n"
         "fields  the morphological fields (po:, is:...) of\n"
         "        the word and its affixes"},
        {'t', "type", "TYPE",
         "the dictionary type the list is for (as 'vorla build -t');\n"
         "lines it cannot store are dropped; default 2"},
        {0, "encoding", "ENC",
         "the letters of that dictionary (as 'vorla build\n"
         "--encoding'): latin2 (entries with a letter outside\n"
         "Latin-2 are dropped) or utf-8; by default every script\n"
         "is kept and vorla build chooses"},
        {'o', "output", "OUT.tsv",
         "the word list to write (replaced only on success);\n"
         "default standard output"},
        {0, "max-entries", "N",
         "stop with an error after N forms or paths, dropped ones\n"
         "included (default 50000000; 0: no bound)"},
        {0, "word-characters", "FILE",
         "lttoolbox: write the analyser's alphabet (the characters\n"
         "its words hold besides letters and digits) to FILE,\n"
         "for 'vorla build --word-characters'"},
        {0, "unstorable", "FILE",
         "lttoolbox: write the entries whose form a dictionary cannot\n"
         "hold (':' inside, '!' or '^' first) to FILE, for 'vorla\n"
         "build --unstorable'"},
        {0, "patterns", "FILE",
         "lttoolbox: write the analyser's loops (number patterns)\n"
         "and its sections other than standard ones to FILE, for\n"
         "'vorla build --patterns'"},
        {0, "generator", nullptr,
         "lttoolbox: the file is a generator (an .autogen.bin): the\n"
         "output side is the form, the input side the analysis;\n"
         "the list is for 'vorla build --generator'"},
        help_option},
       "Entries that 'vorla build' would refuse are dropped and counted: characters\n"
       "outside ISO-8859-2 (for a Latin-2 dictionary), ':' in the form, a form too\n"
       "long for a lookup. A hunspell dictionary is read in the encoding its SET\n"
       "line names (ISO8859-1 without one); the list is UTF-8. The summary goes to\n"
       "standard error; on a terminal, so does the progress.\n"});
  // The recipe names appear in the description as prose, not as rows, so a new recipe has to be
  // added to this text by hand. In the --custom form the word after NAME picks the source, with
  // the same operands as import takes, and the metadata comes from environment variables since no
  // options exist for it. None of the options has a short letter except help. The examples hold
  // letters such as š and ć, so this source file must stay in UTF-8, and their columns are aligned
  // by characters, not by bytes.
  all.push_back(
      {"dictionaries",
       "vorla dictionaries build [--install-packages] [--no-guesser] RECIPE... | all\n"
       "       vorla dictionaries build [--no-guesser] --custom NAME hunspell AFF DIC | lttoolbox ANALYSER.bin",
       "make ready dictionaries from Debian's lexical packages",
       "Imports a Debian lexical package, builds NAME.dict with its metadata, its\n"
       "generator NAME.gen.dict and guesser NAME.guess.dict, verifies it and installs\n"
       "the files to $PREFIX/share/vorla (PREFIX default /usr/local).\n"
       "\n"
       "Recipes with grammatical tags (part of speech, gender, number, case):\n"
       "  pl-apertium   Polish, apertium-pol-szl         kanapie -> kanapa:<n><f><sg><dat>\n"
       "  sl-apertium   Slovene, apertium-hbs-slv        hiši -> hiša:<n><f><sg><dat>\n"
       "  hbs-apertium  Serbo-Croatian, apertium-hbs-slv kući -> kuća:<n><f><sg><dat>\n"
       "  sk-hunspell   Slovak, hunspell-sk              ženou -> žena:po:noun is:feminine,instrumental\n"
       "  in UTF-8 (letters of any script), from the apertium packages:\n"
       "  ru-apertium uk-apertium be-apertium es-apertium ca-apertium fr-apertium\n"
       "  it-apertium pt-apertium nb-apertium nn-apertium sv-apertium da-apertium\n"
       "  en-apertium is-apertium mk-apertium bg-apertium\n"
       "Recipes with affix-rule names (which rule made the form, no grammar):\n"
       "  cs-hunspell   Czech, hunspell-cs               ženou -> žena:Z21\n"
       "  pl-hunspell   Polish, hunspell-pl              kanapie -> kanapa:M52\n"
       "  in UTF-8: ru-hunspell bg-hunspell es-hunspell (Russian, Bulgarian, Spanish)\n"
       "all makes every one.\n",
       {{0, "install-packages", nullptr,
         "install the Debian packages a recipe needs (apt-get, as\n"
         "root); without it a missing package stops the recipe\n"
         "with the command to run"},
        {0, "no-guesser", nullptr, "leave the guesser out"},
        {0, "custom", "NAME",
         "the same steps on any hunspell dictionary (AFF DIC) or\n"
         "compiled lttoolbox analyser, the metadata from LANGUAGE,\n"
         "LICENCE, SOURCE, TAGSET, EXAMPLE in the environment"},
        help_option},
       "Environment: PREFIX, WORK (the folder for the word lists), KEEP_WORK=1, VORLA\n"
       "(the tool the recipes call; default this one). The Debian packages made with\n"
       "-DVORLA_DEB_DICTIONARIES hold the same files as vorla-dict-NAME.\n"});
  return all;
}

}  // namespace

// The one way to the table from outside, since make_commands() is local to this file. Callers get
// a reference to a const vector that is never changed after it is built, so pointers to its
// entries and rows stay valid while the program runs.
const std::vector<command_spec>& commands() {
  // Built at the first call and kept; C++ guarantees a single initialisation even when threads
  // arrive together. make_commands() copies help_option, which is ready by the time main runs, so
  // the table should not be asked for from the initialiser of a global in another source file.
  static const std::vector<command_spec> all = make_commands();
  return all;
}

}  // namespace vorla_cli
