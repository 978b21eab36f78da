// The tool's table of subcommands and options: the parser's forms and
// errors, the table's own soundness (a name given twice would shadow the
// other option), and the manual page against the table, so that an option
// cannot be added, renamed or dropped in one of them only.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "options.h"

namespace {

using vorla_cli::command_named;
using vorla_cli::command_spec;
using vorla_cli::commands;
using vorla_cli::option_spec;
using vorla_cli::parse_args;
using vorla_cli::parsed_args;
using vorla_cli::usage_error;

// The parse written out: "name=value" per option, then "| operand" each.
std::string shown(const parsed_args& parsed) {
  std::string text;
  for (const auto& option : parsed.options) text += option.name + "=" + option.value + " ";
  for (const auto& operand : parsed.operands) text += "| " + operand + " ";
  return text;
}

struct parse_case {
  const char* what;
  std::vector<std::string> args;
  const char* expected;  // shown(), or the usage_error's message
};

TEST(ParseArgs, FormsAndErrors) {
  const parse_case cases[] = {
      {"short with a separate value", {"-d", "x.dict", "word"}, "dictionary=x.dict | word "},
      {"short with an attached value", {"-dx.dict"}, "dictionary=x.dict "},
      {"long with a separate value", {"--mode", "case"}, "mode=case "},
      {"long with =value, also empty", {"--mode=case", "--format="}, "mode=case format= "},
      {"options among the operands, in order", {"a", "--text", "b", "-j", "2"}, "text= jobs=2 | a | b "},
      {"-- ends the options", {"--text", "--", "-d", "--x"}, "text= | -d | --x "},
      {"a lone - is an operand", {"-", "-i", "-"}, "input=- | - "},
      {"a value may look like an option", {"-d", "--text"}, "dictionary=--text "},
      {"an unknown long option", {"--colour"}, "unknown option '--colour'"},
      {"an unknown short option", {"-x"}, "unknown option '-x'"},
      {"a flag given a value", {"--text=yes"}, "option '--text' takes no value"},
      {"short flags do not cluster", {"-hd"}, "unknown option '-hd'"},
      {"a missing value", {"word", "-d"}, "option '-d' needs a value"},
      {"a missing long value", {"--format"}, "option '--format' needs a value"},
  };
  for (const parse_case& c : cases) {
    std::string got;
    try {
      got = shown(parse_args(c.args, command_named("lookup")));
    } catch (const usage_error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(CommandTable, NamesAreUniqueAndHelpListsEveryOption) {
  std::set<std::string> command_names;
  for (const command_spec& command : commands()) {
    EXPECT_TRUE(command_names.insert(command.name).second) << command.name << " twice";
    std::set<std::string> longs;
    std::set<char> shorts;
    const std::string help = vorla_cli::command_help(command);
    EXPECT_EQ(help.rfind(std::string("usage: ") + command.usage + "\n", 0), 0u) << command.name;
    for (const option_spec& option : command.options) {
      EXPECT_TRUE(longs.insert(option.long_name).second) << command.name << " --" << option.long_name;
      if (option.short_name) {
        EXPECT_TRUE(shorts.insert(option.short_name).second) << command.name << " -" << option.short_name;
      }
      EXPECT_NE(help.find(std::string("--") + option.long_name), std::string::npos)
          << command.name << " --" << option.long_name;
      EXPECT_NE(*option.help, '\0') << command.name << " --" << option.long_name << " has no help";
    }
    EXPECT_TRUE(longs.count("help")) << command.name << " lacks -h, --help";
  }
}

// One section of the manual page: the lines from ".SH NAME" to the next
// ".SH", with roff's "\-" read as "-".
std::string man_section(const std::string& page, const std::string& name) {
  const std::string head = "\n.SH " + name + "\n";
  const size_t start = page.find(head);
  if (start == std::string::npos) return "";
  const size_t end = page.find("\n.SH ", start + head.size());
  std::string section = page.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
  std::string plain;
  for (size_t i = 0; i < section.size(); ++i) {
    if (section.compare(i, 2, "\\-") == 0) ++i;
    plain += section[i];
  }
  return plain;
}

bool is_name_char(char c) { return std::islower(static_cast<unsigned char>(c)) || c == '-'; }

// Whether text names the option "--long" or "-x" as a word of its own.
bool mentions(const std::string& text, const std::string& option) {
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const bool starts = at == 0 || !is_name_char(text[at - 1]);
    const size_t after = at + option.size();
    const bool ends = after == text.size() || !is_name_char(text[after]);
    if (starts && ends) return true;
  }
  return false;
}

// The options a section describes in entries of their own: the head line
// of each .TP entry that starts with an option.
std::set<std::string> entry_options(const std::string& section) {
  std::set<std::string> found;
  std::istringstream lines(section);
  std::string line, previous;
  while (std::getline(lines, line)) {
    const bool head = previous.rfind(".TP", 0) == 0;
    previous = line;
    if (!head) continue;
    const size_t first = line.find(' ');
    if (first == std::string::npos || line.compare(first + 1, 1, "-") != 0) continue;
    for (size_t i = first + 1; i < line.size(); ++i) {
      if (line[i] != '-' || (i > 0 && is_name_char(line[i - 1]))) continue;
      size_t end = i + 1;
      while (end < line.size() && is_name_char(line[end])) ++end;
      found.insert(line.substr(i, end - i));
      i = end;
    }
  }
  return found;
}

TEST(ManualPage, EachCommandsSectionListsTheTablesOptions) {
  std::ifstream file(VORLA_MAN_PAGE);
  ASSERT_TRUE(file) << VORLA_MAN_PAGE;
  std::stringstream read;
  read << file.rdbuf();
  const std::string page = read.str();
  for (const command_spec& command : commands()) {
    std::string name = command.name;
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string section = man_section(page, name);
    ASSERT_FALSE(section.empty()) << "no section " << name;
    std::set<std::string> table;
    for (const option_spec& option : command.options) {
      const std::string long_name = std::string("--") + option.long_name;
      table.insert(long_name);
      if (option.short_name) table.insert(std::string("-") + option.short_name);
      // -h, --help is described once, for every command, in DESCRIPTION.
      if (long_name == "--help") continue;
      EXPECT_TRUE(mentions(section, long_name)) << name << " does not describe " << long_name;
      if (option.short_name) {
        EXPECT_TRUE(mentions(section, std::string("-") + option.short_name))
            << name << " does not describe -" << option.short_name;
      }
    }
    for (const std::string& option : entry_options(section))
      EXPECT_TRUE(table.count(option)) << name << " describes " << option << ", which the tool lacks";
  }
}

}  // namespace
