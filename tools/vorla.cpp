// vorla: the command-line tool. Looks words up, builds, lists, describes and
// verifies dictionaries, generates word forms and imports lexical sources.
// This file picks the subcommand, prints the help (from the table in
// commands.cpp) and turns errors into exit statuses; each subcommand lives
// in its own file, named for it (generate.cpp holds lexeme too, which runs
// its queries through generate's loop).
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "cli.h"
#include "options.h"

namespace vorla_cli {

namespace {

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
  bool first = true;
  for (const command_spec& command : commands()) {
    text += std::string(first ? "" : "       ") + command.usage + "\n";
    first = false;
  }
  text += "       vorla --help | --version\n\nCommands:\n";
  for (const command_spec& command : commands()) {
    const std::string name = command.name;
    text += "  " + name + std::string(name.size() < 9 ? 9 - name.size() : 1, ' ') + command.summary + "\n";
  }
  text +=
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
    print(command_help(command_named(command)));
    return exit_ok;
  }
  if (command == "build") return run_build(args);
  if (command == "generate") return run_generate(args);
  if (command == "lexeme") return run_lexeme(args);
  if (command == "list") return run_list(args);
  if (command == "info") return run_info(args);
  if (command == "verify") return run_verify(args);
  if (command == "import") return run_import(args);
  if (command == "dictionaries") return run_dictionaries(args);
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
      if (find_command(args[0])) {
        command = args[0];
        args.erase(args.begin());
      }
    }
    return run(command, args);
  } catch (const usage_error& e) {
    std::cerr << "vorla: " << e.what() << "\nusage: " << command_named(command).usage << std::endl;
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
