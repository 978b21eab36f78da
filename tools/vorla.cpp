// vorla: the command-line tool. Looks words up, builds, lists, describes and
// verifies dictionaries, generates word forms and imports lexical sources.
// This file picks the subcommand, prints the help and turns errors into exit
// statuses; the subcommands live in lookup.cpp, build.cpp, listing.cpp,
// generate.cpp and import.cpp.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "cli.h"

namespace vorla_cli {

namespace {

struct command_help {
  const char* name;
  const char* usage;  // the usage line, without "usage: "
  const char* text;   // what follows it in --help
};

const command_help commands[] = {
    {"lookup", "vorla [lookup] [-d DICT] [-m MODE] [-f FORMAT] [-e ENC] [-j N] [--text] [-i FILE]...\n"
               "                      [--no-check] [WORD...]",
     "Looks each WORD up and prints its analyses; without words, looks up each\n"
     "line of standard input, or of each -i FILE (a CR before the line end is\n"
     "dropped). With --text the WORDs, lines or files are running text.\n"
     "\n"
     "  -d, --dictionary DICT  the dictionary; default $VORLA_DICTIONARY, else the\n"
     "                         bundled sample dictionary\n"
     "  -m, --mode MODE        exact         as written, then with the rest and then the\n"
     "                                       first letter lower-cased (the default)\n"
     "                         as-written    exactly as written, no retries\n"
     "                         accents       as exact, a plain letter also matching its\n"
     "                                       accented forms\n"
     "                         case          any case\n"
     "                         accents-case  any case and any accent\n"
     "  -f, --format FORMAT    text      WORD<TAB>ANALYSIS per analysis, WORD<TAB>+? when\n"
     "                                   there is none, a blank line after each word\n"
     "                                   (the default)\n"
     "                         tsv       WORD<TAB>LEMMA<TAB>TAGS<TAB>FORM<TAB>HOW per\n"
     "                                   analysis; WORD<TAB>+? and three empty fields\n"
     "                         json      one line per word: {\"word\": ..., \"results\":\n"
     "                                   [...], \"analyses\": [{\"form\", \"lemma\", \"tags\",\n"
     "                                   \"how\"}, ...]}; with --text also \"line\", \"start\"\n"
     "                                   and \"end\" (byte offsets in the line)\n"
     "                         lemma     WORD<TAB>LEMMA<TAB>... its distinct lemmas\n"
     "                         apertium  ^word/lemma<tags>/...$, ^word/*word$ when unknown;\n"
     "                                   the text between words kept\n"
     "                         cg        constraint-grammar cohorts: \"<word>\", then\n"
     "                                   <TAB>\"lemma\" tags per reading, \"word\" ? when\n"
     "                                   unknown; punctuation as cohorts tagged PUNCT\n"
     "  -e, --encoding ENC     utf-8 (the default) or latin2 (ISO-8859-2) input; the\n"
     "                         output is UTF-8\n"
     "  -i, --input FILE       read FILE instead of standard input (repeatable; - is\n"
     "                         standard input)\n"
     "  -j, --jobs N           analyse with N threads; the output keeps the input's order\n"
     "      --guesser GUESS    guess the words DICT lacks from their endings with GUESS\n"
     "                         (vorla build --guesser), best first, how \"guess\" and a\n"
     "                         score in every format\n"
     "      --guesses N        at most N guesses a word (default 10)\n"
     "      --text             running text: every word, a word being a run of letters\n"
     "                         and digits of any script; a stored form holding spaces,\n"
     "                         apostrophes, hyphens or periods is taken whole\n"
     "      --no-check         use a dictionary whose metadata block says it is damaged\n"
     "                         or cut short (refused otherwise)\n"
     "  -h, --help             print this help\n"
     "\n"
     "A word that is not valid UTF-8, holds characters outside ISO-8859-2 or is\n"
     "longer than 100 bytes gets no analyses; lines that are not valid UTF-8 are\n"
     "counted on standard error at the end. 'vorla --text FILE' looks up the text\n"
     "\"FILE\": use 'vorla --text -i FILE' to read a file.\n"},
    {"build", "vorla build [-t TYPE] [--raw] [--prefixes FILE] [--stems FILE] [--meta KEY=VALUE]\n"
              "                   [--meta-file FILE] [-j N] [--tmpdir DIR] [--verify] -o OUT INPUT...",
     "Compiles word lists into a dictionary file.\n"
     "\n"
     "  -t, --type TYPE        the dictionary type: 1 to 7 or 129 to 135; default 2,\n"
     "                         whose entries decode to lemma:tags\n"
     "      --raw              the inputs hold entries \"form:annotation\" already in the\n"
     "                         type's layout, not \"form<TAB>lemma<TAB>tags\" lines\n"
     "      --generator        build a generator: the same lines keyed by the lemma,\n"
     "                         for 'vorla generate' (types with tags only; no --raw,\n"
     "                         --prefixes or --stems)\n"
     "      --prefixes FILE    prefixes, one a line, for the prefix + stem route\n"
     "      --stems FILE       a word list of stems, found behind any prefix\n"
     "      --minor N          the header's version_minor (default 0)\n"
     "      --goto N           goto_length 1 to 8 (default: the smallest that fits)\n"
     "      --meta KEY=VALUE   a pair for the dictionary's metadata block (repeatable):\n"
     "                         language (BCP 47), licence (SPDX), source, tagset,\n"
     "                         description, or any other key without '='\n"
     "      --meta-file FILE   pairs from FILE, one KEY=VALUE a line ('#' comments;\n"
     "                         \\n, \\t and \\\\ in a value for a line end, a tab, a\n"
     "                         backslash)\n"
     "  -j, --jobs N           threads that read, encode and sort (default: one per\n"
     "                         core); the output is the same whatever N\n"
     "      --tmpdir DIR       folder for the sort's temporary files (default\n"
     "                         $TMPDIR, else /tmp)\n"
     "      --verify           look every input line up in the result afterwards;\n"
     "                         exit status 3 when that fails\n"
     "      --guesser          build a guesser instead: the word lists' endings with\n"
     "                         the lemma rules and tags seen with them, counted\n"
     "      --ending N         the guesser's longest ending, 0 to 30 letters (default 9)\n"
     "      --no-case-classes  count capitalised forms with the others\n"
     "  -o, --output OUT       the dictionary file to write (replaced only on success;\n"
     "                         refused when it is one of the inputs)\n"
     "  -h, --help             print this help\n"
     "\n"
     "Input is UTF-8, one entry a line. Ends with a one-line summary; on a terminal,\n"
     "standard error shows the phase and count while it works. The file ends with a\n"
     "metadata block: kind, entries, created (UTC; $SOURCE_DATE_EPOCH when set),\n"
     "builder, the --meta pairs, and a CRC-32C of header and image.\n"},
    {"generate", "vorla generate -d GEN [-m MODE] [-f FORMAT] [-j N] [--tags PATTERN] [--no-check] [QUERY...]",
     "Gives the word forms of each lemma from a generator (vorla build --generator).\n"
     "A QUERY is a lemma, or a lemma, a TAB and a tag pattern; without queries, each\n"
     "line of standard input is one.\n"
     "\n"
     "  -d, --dictionary GEN   the generator\n"
     "  -m, --mode MODE        how the lemma is matched, as in lookup: exact (the\n"
     "                         default), as-written, accents, case, accents-case\n"
     "  -f, --format FORMAT    text  LEMMA<TAB>FORM:TAGS per form, LEMMA<TAB>+? when\n"
     "                               none matches, a blank line after each query\n"
     "                               (the default)\n"
     "                         tsv   STORED-LEMMA<TAB>FORM<TAB>TAGS per form,\n"
     "                               LEMMA<TAB>+?<TAB> when none matches\n"
     "                         json  one line per query: {\"lemma\": ..., \"tags\": ...,\n"
     "                               \"forms\": [{\"lemma\", \"form\", \"tags\"}, ...]}\n"
     "  -j, --jobs N           answer with N threads; the output keeps the input's order\n"
     "      --tags PATTERN     the tag pattern of queries that give none\n"
     "      --no-check         use a file whose metadata block is damaged\n"
     "  -h, --help             print this help\n"
     "\n"
     "A tag pattern is the exact tag string or a pattern over the whole of it:\n"
     "* any run, ? one character, [abc] [a-z] one of a set, [!abc] or [^abc] one\n"
     "not in it, \\c the character c. Forms come in stored order. A bad query on\n"
     "standard input is reported with its line number and skipped (exit status 1).\n"},
    {"lexeme", "vorla lexeme [-d DICT] -g GEN [-m MODE] [-f FORMAT] [--no-check] [WORD...]",
     "Gives the whole paradigm of each lemma of each WORD: analyses it with DICT,\n"
     "then generates every lemma found with GEN; without words, one per line of\n"
     "standard input.\n"
     "\n"
     "  -d, --dictionary DICT  the analysing dictionary; default $VORLA_DICTIONARY,\n"
     "                         else the bundled sample dictionary\n"
     "  -g, --generator GEN    the generator built from the same word lists\n"
     "  -m, --mode MODE        how the word is analysed, as in lookup\n"
     "  -f, --format FORMAT    text  WORD<TAB>LEMMA, then <TAB>FORM<TAB>TAGS per form,\n"
     "                               a blank line after each word (the default)\n"
     "                         tsv   WORD<TAB>LEMMA<TAB>FORM<TAB>TAGS per form;\n"
     "                               WORD<TAB>+? when it has no analysis\n"
     "                         json  one line per word: {\"word\": ..., \"lexemes\":\n"
     "                               [{\"lemma\": ..., \"forms\": [{\"form\", \"tags\"}]}]}\n"
     "      --no-check         use files whose metadata block is damaged\n"
     "  -h, --help             print this help\n"},
    {"list", "vorla list [--raw | -f FORMAT] [--no-check] [--force] DICT",
     "Writes every entry of the dictionary, one a line, as stored: the word form,\n"
     "':' and the encoded annotation, converted from ISO-8859-2 to UTF-8.\n"
     "\n"
     "  -f, --format FORMAT    entries  the entries as stored (the default)\n"
     "                         tsv      FORM<TAB>LEMMA<TAB>TAGS per entry, decoded as\n"
     "                                  a lookup decodes it, and <TAB>LABEL in types\n"
     "                                  3 and 131; stems as ^FORM, prefixes as !PREFIX\n"
     "      --raw              write exactly what the library's listing writes: the\n"
     "                         entries in ISO-8859-2, and four header figures on\n"
     "                         standard error\n"
     "      --no-check         list a dictionary whose metadata block says it is\n"
     "                         damaged or cut short (refused otherwise)\n"
     "      --force            list a dictionary whose structural check fails (its\n"
     "                         listing can run on for billions of lines)\n"
     "  -h, --help             print this help\n"
     "\n"
     "The listing stops as soon as its reader goes away (`vorla list D | head`).\n"},
    {"info", "vorla info DICT",
     "Shows the dictionary's header fields, its load status, the figures of its\n"
     "automaton (entries, states, arcs, longest path), which need a sound structure,\n"
     "the check of its metadata block and the block's pairs (a tab, a line end and a\n"
     "backslash in a value shown as \\t, \\n and \\\\). Exits 1 when the structure or\n"
     "the block holds a fault.\n"
     "\n"
     "  -h, --help             print this help\n"},
    {"verify", "vorla verify [--limit N] DICT",
     "Checks the whole dictionary: its metadata block (when it has one), its\n"
     "structure, then every entry, by looking up each word form as written and\n"
     "expecting one result per stored entry. Reports\n"
     "the first fault with its place; the exit status is 0 only for a sound file.\n"
     "\n"
     "      --limit N          check at most N entries one by one (default 10000000);\n"
     "                         beyond it, verify tells the entry count first and checks\n"
     "                         only the structure of every state, and says so; the\n"
     "                         walk stops after 100 arcs an entry as well\n"
     "  -h, --help             print this help\n"},
    {"import", "vorla import hunspell [-t TYPE] [--tags auto|rules|fields] AFF DIC [-o OUT.tsv]\n"
               "       vorla import lttoolbox [-t TYPE] ANALYSER.bin [-o OUT.tsv]",
     "Turns a lexical source into a word list (form<TAB>lemma<TAB>tags, UTF-8) for\n"
     "'vorla build'.\n"
     "\n"
     "  hunspell AFF DIC       every form the dictionary accepts outside compounds:\n"
     "                         prefixes, suffixes, cross products, a second suffix;\n"
     "                         the lemma is the dictionary word (or its st: field)\n"
     "      --tags auto        morphological fields when the words carry them, else\n"
     "                         rule names (the default)\n"
     "      --tags rules       rule names: affix flag and the rule's place in its\n"
     "                         block, prefix first, joined by '+'; '-' for the word\n"
     "      --tags fields      the morphological fields (po:, is:...) of the word and\n"
     "                         its affixes\n"
     "  lttoolbox ANALYSER     every path of a compiled analyser (read through\n"
     "                         lt-print -H, or its AT&T text): kot<n><sg> gives lemma\n"
     "                         kot, tags <n><sg>; take<vblex># out gives lemma\n"
     "                         'take out'; in a joined analysis a<pr>+b<det> the\n"
     "                         part from '+' on stays in the tags; loops are not\n"
     "                         followed\n"
     "  -t, --type TYPE        the dictionary type the list is for (as 'vorla build -t');\n"
     "                         lines it cannot store are dropped; default 2\n"
     "  -o, --output OUT.tsv   the word list to write (replaced only on success);\n"
     "                         default standard output\n"
     "  -h, --help             print this help\n"
     "\n"
     "Entries that 'vorla build' would refuse are dropped and counted: characters\n"
     "outside ISO-8859-2, ':' in the form, a form too long for a lookup. The summary\n"
     "goes to standard error; on a terminal, so does the progress.\n"},
};

const command_help& help_of(const std::string& name) {
  for (const command_help& c : commands)
    if (name == c.name) return c;
  return commands[0];
}

std::string version_text() {
  return "vorla " + std::to_string(VORLA_VERSION_MAJOR) + "." +
         std::to_string(VORLA_VERSION_MINOR) + "." + std::to_string(VORLA_VERSION_PATCH) + "\n";
}

void print(const std::string& text) {
  output out(1);
  out.write(text);
  out.flush();
}

std::string tool_help() {
  std::string text = version_text() + "Morphological dictionary lookup.\n\nusage: ";
  for (size_t i = 0; i < sizeof commands / sizeof commands[0]; ++i)
    text += std::string(i ? "       " : "") + commands[i].usage + "\n";
  text +=
      "       vorla --help | --version\n"
      "\n"
      "Commands:\n"
      "  lookup   look words up (the default when the first argument is no command)\n"
      "  build    compile word lists into a dictionary\n"      "  generate give the word forms of a lemma (a generator)\n"
      "  lexeme   give the whole paradigm of a word\n"
      "  list     write every entry of a dictionary\n"
      "  info     show a dictionary's header and figures\n"
      "  verify   check a dictionary whole\n"
      "  import   turn a hunspell dictionary or an lttoolbox analyser into a word list\n"
      "\n"
      "'vorla COMMAND --help' describes one command. Lookups use -d DICT, else\n"
      "$VORLA_DICTIONARY, else the bundled sample dictionary.\n";
  return text;
}

// True when the arguments ask for help (before a "--").
bool wants_help(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

int run(const std::string& command, const std::vector<std::string>& args) {
  if (wants_help(args)) {
    const command_help& c = help_of(command);
    print(std::string("usage: ") + c.usage + "\n\n" + c.text);
    return exit_ok;
  }
  if (command == "build") return run_build(args);
  if (command == "generate") return run_generate(args);
  if (command == "lexeme") return run_lexeme(args);
  if (command == "list") return run_list(args);
  if (command == "info") return run_info(args);
  if (command == "verify") return run_verify(args);
  if (command == "import") return run_import(args);
  return run_lookup(args);
}

}  // namespace
}  // namespace vorla_cli

int main(int argc, char** argv) {
  using namespace vorla_cli;
  // Writes to a closed pipe then fail with EPIPE, which ends the run quietly.
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args(argv + 1, argv + argc);
  std::string command = "lookup";
  try {
    if (!args.empty()) {
      if (args[0] == "--help" || args[0] == "-h") {
        print(tool_help());
        return exit_ok;
      }
      if (args[0] == "--version") {
        print(version_text());
        return exit_ok;
      }
      for (const command_help& c : commands)
        if (args[0] == c.name) command = c.name;
      if (args[0] == command) args.erase(args.begin());
    }
    return run(command, args);
  } catch (const usage_error& e) {
    std::cerr << "vorla: " << e.what() << "\nusage: " << help_of(command).usage << std::endl;
    return exit_usage;
  } catch (const tool_error& e) {
    if (*e.what()) std::cerr << "vorla: " << e.what() << std::endl;
    return exit_failure;
  } catch (const closed_pipe&) {
    return exit_ok;
  } catch (const std::bad_alloc&) {
    std::cerr << "vorla: out of memory" << std::endl;
    return exit_failure;
  } catch (const std::exception& e) {
    // The compiler's input and I/O errors: "file:line: message".
    std::cerr << "vorla: " << e.what() << std::endl;
    return exit_failure;
  }
}
