// options.h: the subcommands of the `vorla` tool and their options, each
// option with its help, so that one table gives both the parser what it
// accepts and `--help` what it prints (and a test compares it with the
// manual page). The table itself is in commands.cpp.
#ifndef VORLA_TOOLS_OPTIONS_H
#define VORLA_TOOLS_OPTIONS_H

#include <string>
#include <vector>

namespace vorla_cli {

struct option_spec {
  char short_name;         // 0 when there is none
  const char* long_name;   // without the leading "--"
  const char* value_name;  // what the option takes, shown in the help ("DICT"); nullptr: no value
  const char* help;        // its help, '\n' between lines (printed beneath one another)
};

struct command_spec {
  const char* name;                  // "lookup"
  const char* usage;                 // the usage line(s), without "usage: "
  const char* summary;               // one line for the tool's list of commands
  const char* intro;                 // the help before the options
  std::vector<option_spec> options;  // in the order --help lists them
  const char* outro;                 // the help after the options; "" when none
};

// Every subcommand, lookup (the default) first.
const std::vector<command_spec>& commands();

// The command named name; nullptr when there is none.
const command_spec* find_command(const std::string& name);
// The command named name, which is in the table (std::logic_error if not).
const command_spec& command_named(const std::string& name);

// What `vorla NAME --help` prints: the usage, the intro, one entry per
// option (its names and value at the left, its help from column 26), the
// outro.
std::string command_help(const command_spec& command);

struct parsed_option {
  std::string name;   // the long name
  std::string value;  // empty for an option without a value
};

struct parsed_args {
  std::vector<parsed_option> options;  // in command-line order
  std::vector<std::string> operands;
};

// Parses args against the command's options. Options may stand anywhere
// among the operands; "--" ends them. Forms: -x VALUE, -xVALUE,
// --long VALUE, --long=VALUE. Throws usage_error (cli.h) for an unknown
// option, a missing value, or a value given to an option that takes none.
parsed_args parse_args(const std::vector<std::string>& args, const command_spec& command);

}  // namespace vorla_cli

#endif
