// options.cpp: the options parser and the help printed from the commands'
// table (commands.cpp).
#include "options.h"

#include <stdexcept>

#include "cli.h"

namespace vorla_cli {

namespace {

// Where an option's help starts: after "  -x, --long VALUE" and two spaces.
const size_t help_column = 25;

// "  -d, --dictionary DICT", "      --text".
std::string option_label(const option_spec& option) {
  std::string label = "  ";
  // The four spaces are as wide as "-x, ", so long names line up whether or not an option has a
  // short one.
  label += option.short_name ? std::string("-") + option.short_name + ", " : "    ";
  label += std::string("--") + option.long_name;
  if (option.value_name) label += std::string(" ") + option.value_name;
  return label;
}

}  // namespace

// The result points into the table that commands() returns, so the caller must not free it.
const command_spec* find_command(const std::string& name) {
  for (const command_spec& command : commands())
    if (name == command.name) return &command;
  return nullptr;
}

const command_spec& command_named(const std::string& name) {
  if (const command_spec* command = find_command(name)) return *command;
  throw std::logic_error("no command " + name + " in the table");
}

std::string command_help(const command_spec& command) {
  std::string text = std::string("usage: ") + command.usage + "\n\n" + command.intro;
  if (!command.options.empty()) text += "\n";
  for (const option_spec& option : command.options) {
    // "  -d, --dictionary DICT" is 23 characters: 23 + 2 fits 25, so two spaces follow. At 24 the
    // help would move to the next line.
    std::string label = option_label(option);
    // Decision: a label too long for its column stands on a line of its own.
    text += label.size() + 2 <= help_column ? label + std::string(help_column - label.size(), ' ')
                                            : label + "\n" + std::string(help_column, ' ');
    // Each '\n' is followed by the indent, so help text should not end with one: the entry's own
    // newline is added below.
    for (const char* c = option.help; *c; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(help_column, ' ');
    }
    text += "\n";
  }
  // The outro is dereferenced here, so it must be "" and not nullptr when there is none.
  if (*command.outro) text += std::string("\n") + command.outro;
  return text;
}

parsed_args parse_args(const std::vector<std::string>& args, const command_spec& command) {
  parsed_args parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      parsed.operands.insert(parsed.operands.end(), args.begin() + long(i) + 1, args.end());
      break;
    }
    // An empty argument and a lone "-" are operands; past this check arg[1] exists.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    const option_spec* matched = nullptr;
    std::string value;
    bool has_inline_value = false;
    if (arg[1] == '-') {
      std::string name = arg.substr(2);
      // Only the first '=' splits: "--long=a=b" gives "a=b". "--long=" gives an empty value that
      // still counts as given, so the next argument is not consumed.
      size_t equals = name.find('=');
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
        has_inline_value = true;
      }
      for (const option_spec& s : command.options)
        if (name == s.long_name) matched = &s;
      if (!matched) throw usage_error("unknown option '--" + name + "'");
      if (has_inline_value && !matched->value_name)
        throw usage_error("option '--" + name + "' takes no value");
    } else {
      for (const option_spec& s : command.options)
        if (s.short_name && arg[1] == s.short_name) matched = &s;
      if (!matched) throw usage_error("unknown option '" + arg.substr(0, 2) + "'");
      // Short options cannot be bundled: the rest of the argument is the value, so "-x=5" gives
      // "=5".
      if (arg.size() > 2) {
        if (!matched->value_name) throw usage_error("unknown option '" + arg + "'");
        value = arg.substr(2);
        has_inline_value = true;
      }
    }
    // The next argument is taken whatever it looks like, even "--" or another option, and ++i
    // keeps the loop from reading it again.
    if (matched->value_name && !has_inline_value) {
      if (i + 1 == args.size()) throw usage_error("option '" + arg + "' needs a value");
      value = args[++i];
    }
    // Both spellings are stored under the long name, and a repeated option is kept each time.
    parsed.options.push_back({matched->long_name, value});
  }
  return parsed;
}

}  // namespace vorla_cli
