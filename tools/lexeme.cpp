// vorla lexeme: every form of every lemma of a word. The word is analysed
// with an ordinary dictionary first, and each lemma found is generated
// through a generator (`vorla build --generator`).
#include <string>
#include <utility>
#include <vector>

#include "cli.h"
#include "generation.h"
#include "input.h"

namespace vorla_cli {
namespace {

using format = forms_format;

// The records of one lookup, into a buffer kept for the whole run.
class record_finder {
 public:
  explicit record_finder(fsa* d) : d_(d), buffer_(d) {}
  // Returns the count; *records points into the buffer until the next call.
  int find(const std::string& word, char flags, const fsa_record** records, int& stopped) {
    stopped = 0;
    *records = nullptr;
    if (!is_queryable(d_, word)) return 0;
    return buffer_.find(d_, word.c_str(), flags, records, &stopped);
  }

 private:
  fsa* d_;
  records_space buffer_;
};


// allowance) is written as far as it goes, with one warning naming the word.
void warn_if_stopped(const char* command, const std::string& word, int stopped) {
  if (!stopped) return;
  std::string text = std::string("vorla ") + command + ": warning: the answer for '" + word +
                     "' is incomplete (" +
                     (stopped & fsa_stopped_full ? "no room for more records" : "the lookup's arc allowance is spent") +
                     ")\n";
  write_all(2, text.data(), text.size());
}

// Refuses a generator or a guesser where an analysing dictionary belongs.
void refuse_generator(fsa* d, const std::string& path, const char* role) {
  const std::string kind = kind_of(d);
  if (kind == "generator" || kind == "guesser")
    throw tool_error(path + " is a " + kind + ", not an analysing dictionary (" + role + ")");
}

void write_lexeme(std::string& out, const std::string& word,
                  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& lexemes,
                  format how) {
  if (how == format::json) {
    out += "{\"word\": ";
    append_json_string(out, word);
    out += ", \"lexemes\": [";
    for (size_t k = 0; k < lexemes.size(); ++k) {
      out += k ? ", {\"lemma\": " : "{\"lemma\": ";
      append_json_string(out, lexemes[k].first);
      out += ", \"forms\": [";
      const auto& forms = lexemes[k].second;
      for (size_t i = 0; i < forms.size(); ++i) {
        out += i ? ", {\"form\": " : "{\"form\": ";
        append_json_string(out, forms[i].first);
        out += ", \"tags\": ";
        append_json_string(out, forms[i].second);
        out += '}';
      }
      out += "]}";
    }
    out += "]}\n";
    return;
  }
  if (lexemes.empty()) out += word + (how == format::tsv ? "\t+?\t\t\n" : "\t+?\n");
  for (const auto& lexeme : lexemes) {
    if (how == format::text) out += word + "\t" + lexeme.first + "\n";
    if (lexeme.second.empty())
      out += how == format::tsv ? word + "\t" + lexeme.first + "\t+?\t\n" : "\t+?\n";
    for (const auto& form : lexeme.second) {
      if (how == format::tsv)
        out += word + "\t" + lexeme.first + "\t" + form.first + "\t" + form.second + "\n";
      else
        out += "\t" + form.first + "\t" + form.second + "\n";
    }
  }
  if (how == format::text) out += '\n';
}


// Runs each operand, or each line of standard input, through answer(),
// which appends to the output text. A query that answer() refuses (false,
// why set) is wrong usage on the command line; on standard input it gets a
// message naming its line and the run goes on, to end with exit status 1.
template <typename F>
int for_each_query(const char* command, const std::vector<std::string>& operands, F answer) {
  output out(1);
  std::string text, why;
  int status = exit_ok;
  if (!operands.empty()) {
    for (const std::string& operand : operands)
      if (!answer(operand, text, why)) throw usage_error(why);
    out.write(text);
  } else {
    line_reader input;
    std::string line;
    while (input.next(line, [&] {
      out.write(text);
      text.clear();
      out.flush();
    })) {
      if (!answer(line, text, why)) {
        out.write(text);
        text.clear();
        out.flush();
        const std::string message = std::string("vorla ") + command + ": line " +
                                    std::to_string(input.number()) + ": " + why + "\n";
        write_all(2, message.data(), message.size());
        status = exit_failure;
      }
      if (text.size() >= (1 << 16)) {
        out.write(text);
        text.clear();
      }
    }
    out.write(text);
  }
  out.flush();
  return status;
}


}  // namespace

int run_lexeme(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, command_named("lexeme"));
  std::string dictionary_option, generator_path;
  block_check check = checked;
  char flags = 0;
  format how = forms_format::text;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "dictionary") {
      if (option.value.empty()) throw usage_error("-d wants a dictionary file");
      dictionary_option = option.value;
    }
    if (option.name == "generator") generator_path = option.value;
    if (option.name == "no-check") check = unchecked;
    if (option.name == "mode") flags = parse_mode(option.value);
    if (option.name == "format") how = parse_forms_format(option.value);
  }
  if (generator_path.empty()) throw usage_error("lexeme wants a generator (-g GEN.dict)");
  const std::string analyser_path = resolve_dictionary(dictionary_option);
  dictionary analyser(analyser_path, check);
  refuse_generator(analyser.handle, analyser_path, "lexeme -d");
  dictionary gen(generator_path, check);
  require_generator(gen.handle, generator_path, "lexeme -g");
  record_finder analyses(analyser.handle), forms(gen.handle);
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> lexemes;
  return for_each_query("lexeme", parsed.operands,
                        [&](const std::string& word, std::string& out, std::string& why) {
    if (word.empty()) return why = "the word is empty", false;
    lexemes.clear();
    const fsa_record* records;
    int stopped;
    const int count = analyses.find(word, flags, &records, stopped);
    warn_if_stopped("lexeme", word, stopped);
    // Each lemma once, in the order of its first analysis. Decision: an
    // analysis without a lemma (type 130) gives no lexeme.
    for (int i = 0; i < count; ++i) {
      if (!*records[i].lemma) continue;
      bool seen = false;
      for (const auto& lexeme : lexemes) seen = seen || lexeme.first == records[i].lemma;
      if (!seen) lexemes.push_back({records[i].lemma, {}});
    }
    for (auto& lexeme : lexemes) {
      // The analyser's lemma is the generator's key as stored: as written.
      const int n = forms.find(lexeme.first, 4, &records, stopped);
      warn_if_stopped("lexeme", lexeme.first, stopped);
      for (int i = 0; i < n; ++i) lexeme.second.push_back({records[i].lemma, records[i].tags});
    }
    write_lexeme(out, word, lexemes, how);
    return true;
  });
}

}  // namespace vorla_cli
