// vorla: the command-line tool. Looks words up, builds, lists, describes and
// verifies dictionaries. This file picks the subcommand, prints the help and
// turns errors into exit statuses; the subcommands live in lookup.cpp,
// build.cpp and listing.cpp.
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
    {"lookup", "vorla [lookup] [-d DICT] [-m MODE] [-f FORMAT] [-j N] [--text] [WORD...]",
     "Looks each WORD up and prints its analyses; without words, looks up each\n"
     "line of standard input (a CR before the line end is dropped).\n"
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
     "  -f, --format FORMAT    text  WORD<TAB>ANALYSIS per analysis, WORD<TAB>+? when\n"
     "                               there is none, a blank line after each word\n"
     "                               (the default)\n"
     "                         tsv   WORD<TAB>ANALYSIS per analysis, WORD<TAB>+? when\n"
     "                               there is none\n"
     "                         json  one line per word:\n"
     "                               {\"word\": \"...\", \"results\": [\"...\", ...]}\n"
     "  -j, --jobs N           look up with N threads; the output keeps the input's order\n"
     "      --guesser GUESS    guess the words DICT lacks from their endings with GUESS\n"
     "                         (vorla build --guesser): WORD<TAB>LEMMA:TAGS<TAB>guess<TAB>\n"
     "                         SCORE per guess, best first; in json \"guesses\": [{\"lemma\",\n"
     "                         \"tags\", \"how\": \"guess\", \"score\"}, ...]\n"
     "      --guesses N        at most N guesses a word (default 10)\n"
     "      --text             split the input into words: runs of ASCII letters, digits\n"
     "                         and the letters of ISO-8859-2; anything else separates\n"
     "  -h, --help             print this help\n"
     "\n"
     "A word that is not valid UTF-8, holds characters outside ISO-8859-2 or is\n"
     "longer than 100 bytes gets no analyses.\n"},
    {"build", "vorla build [-t TYPE] [--raw] [--prefixes FILE] [--stems FILE] [--verify] -o OUT INPUT...",
     "Compiles word lists into a dictionary file.\n"
     "\n"
     "  -t, --type TYPE        the dictionary type: 1 to 7 or 129 to 135; default 2,\n"
     "                         whose entries decode to lemma:tags\n"
     "      --raw              the inputs hold entries \"form:annotation\" already in the\n"
     "                         type's layout, not \"form<TAB>lemma<TAB>tags\" lines\n"
     "      --prefixes FILE    prefixes, one a line, for the prefix + stem route\n"
     "      --stems FILE       a word list of stems, found behind any prefix\n"
     "      --minor N          the header's version_minor (default 0)\n"
     "      --goto N           goto_length 1 to 8 (default: the smallest that fits)\n"
     "      --verify           look every input line up in the result afterwards;\n"
     "                         exit status 3 when that fails\n"
     "      --guesser          build a guesser instead: the word lists' endings with\n"
     "                         the lemma rules and tags seen with them, counted\n"
     "      --ending N         the guesser's longest ending, 0 to 30 letters (default 9)\n"
     "      --no-case-classes  count capitalised forms with the others\n"
     "  -o, --output OUT       the dictionary file to write (replaced only on success)\n"
     "  -h, --help             print this help\n"
     "\n"
     "Input is UTF-8, one entry a line. Ends with a one-line summary; on a terminal,\n"
     "standard error shows the phase and count while it works.\n"},
    {"list", "vorla list [--raw] DICT",
     "Writes every entry of the dictionary, one a line, as stored: the word form,\n"
     "':' and the encoded annotation, converted from ISO-8859-2 to UTF-8.\n"
     "\n"
     "      --raw              write exactly what the library's listing writes: the\n"
     "                         entries in ISO-8859-2, and four header figures on\n"
     "                         standard error\n"
     "  -h, --help             print this help\n"},
    {"info", "vorla info DICT",
     "Shows the dictionary's header fields, its load status, and the figures of its\n"
     "automaton (entries, states, arcs, longest path), which need a sound structure.\n"
     "\n"
     "  -h, --help             print this help\n"},
    {"verify", "vorla verify DICT",
     "Checks the whole dictionary: its structure, then every entry, by looking up\n"
     "each word form as written and expecting one result per stored entry. Reports\n"
     "the first fault with its place; the exit status is 0 only for a sound file.\n"
     "\n"
     "  -h, --help             print this help\n"},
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
      "  build    compile word lists into a dictionary\n"
      "  list     write every entry of a dictionary\n"
      "  info     show a dictionary's header and figures\n"
      "  verify   check a dictionary whole\n"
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
  if (command == "list") return run_list(args);
  if (command == "info") return run_info(args);
  if (command == "verify") return run_verify(args);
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
