// vorla generate and vorla lexeme: word forms from a lemma, through a
// generator (a dictionary keyed by the lemma, `vorla build --generator`).
//
// A generator's lookup of a lemma gives one record per form: record.form is
// the stored lemma that matched, record.lemma the form, record.tags its tags.
// `generate` filters those by a tag pattern; `lexeme` analyses a word with
// an ordinary dictionary first and generates every lemma it finds.
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "glob.h"
#include "input.h"

namespace vorla_cli {
namespace {

enum class format { text, tsv, json };

format parse_format(const std::string& value) {
  if (value == "text") return format::text;
  if (value == "tsv") return format::tsv;
  if (value == "json") return format::json;
  throw usage_error("unknown format '" + value + "' (text, tsv, json)");
}

// The records of one lookup, into a buffer kept for the whole run.
class record_finder {
 public:
  explicit record_finder(fsa* d) : d_(d), buffer_(d) {}
  // Returns the count; *records points into the buffer until the next call.
  int find(const std::string& word, char flags, const fsa_record** records, int& stopped) {
    stopped = 0;
    *records = nullptr;
    if (!is_queryable(word)) return 0;
    return buffer_.find(d_, word.c_str(), flags, records, &stopped);
  }

 private:
  fsa* d_;
  records_space buffer_;
};

// Decision: an answer cut short (a full buffer or the lookup's arc
// allowance) is written as far as it goes, with one warning naming the word.
void warn_if_stopped(const char* command, const std::string& word, int stopped) {
  if (!stopped) return;
  std::string text = std::string("vorla ") + command + ": warning: the answer for '" + word +
                     "' is incomplete (" +
                     (stopped & fsa_stopped_full ? "no room for more records" : "the lookup's arc allowance is spent") +
                     ")\n";
  write_all(2, text.data(), text.size());
}

// What the metadata block says a file is; "" when it says nothing.
std::string kind_of(fsa* d) {
  const char* kind = fsa_metadata_value(d, "kind");
  return kind ? kind : "";
}

const char* article(const std::string& kind) { return kind == "analyser" ? "an " : "a "; }

// Refuses a file whose metadata says it is no generator. Without metadata
// (an older file) nothing tells, and the file is taken as it is.
void require_generator(fsa* d, const std::string& path, const char* role) {
  const std::string kind = kind_of(d);
  if (!kind.empty() && kind != "generator")
    throw tool_error(path + " is " + article(kind) + kind + ", not a generator (" + role +
                     "; build one with 'vorla build --generator')");
}

// Refuses a generator or a guesser where an analysing dictionary belongs.
void refuse_generator(fsa* d, const std::string& path, const char* role) {
  const std::string kind = kind_of(d);
  if (kind == "generator" || kind == "guesser")
    throw tool_error(path + " is a " + kind + ", not an analysing dictionary (" + role + ")");
}

// ---------------------------------------------------------------- generate
struct query {
  std::string lemma;
  bool has_pattern = false;
  std::string pattern;
  glob tags;
};

// "lemma" or "lemma<TAB>pattern"; false with why set when it is not a query.
bool read_query(const std::string& text, const std::string* default_pattern, query& q,
                std::string& why) {
  const size_t tab = text.find('\t');
  q.lemma = text.substr(0, tab);
  q.has_pattern = tab != std::string::npos;
  if (q.has_pattern) {
    q.pattern = text.substr(tab + 1);
    if (q.pattern.find('\t') != std::string::npos)
      return why = "a query is a lemma, or a lemma, a TAB and a tag pattern; this one has more TABs", false;
  } else if (default_pattern) {
    q.has_pattern = true;
    q.pattern = *default_pattern;
  }
  if (q.lemma.empty()) return why = "the query's lemma is empty", false;
  std::string error;
  if (q.has_pattern && !q.tags.compile(q.pattern, error))
    return why = "the tag pattern '" + q.pattern + "' is not a valid pattern: " + error, false;
  return true;
}

// Decision: tags equal to the pattern match too, so a tag string that holds
// '*', '?' or '[' is found by typing it as it is.
bool wanted(const query& q, const char* tags) {
  return !q.has_pattern || q.pattern == tags || q.tags.matches(tags);
}

void write_generated(std::string& out, const query& q, const fsa_record* records, int count,
                     format how) {
  if (how == format::json) {
    out += "{\"lemma\": ";
    append_json_string(out, q.lemma);
    out += ", \"tags\": ";
    if (q.has_pattern)
      append_json_string(out, q.pattern);
    else
      out += "null";
    out += ", \"forms\": [";
    bool first = true;
    for (int i = 0; i < count; ++i) {
      if (!wanted(q, records[i].tags)) continue;
      out += first ? "{\"lemma\": " : ", {\"lemma\": ";
      first = false;
      append_json_string(out, records[i].form);
      out += ", \"form\": ";
      append_json_string(out, records[i].lemma);
      out += ", \"tags\": ";
      append_json_string(out, records[i].tags);
      out += '}';
    }
    out += "]}\n";
    return;
  }
  bool any = false;
  for (int i = 0; i < count; ++i) {
    if (!wanted(q, records[i].tags)) continue;
    any = true;
    if (how == format::tsv) {
      // Decision: the first column is the stored lemma, which differs from
      // the query when a mode other than as-written found it.
      out += records[i].form;
      out += '\t';
      out += records[i].lemma;
      out += '\t';
    } else {
      out += q.lemma;
      out += '\t';
      out += records[i].lemma;
      out += ':';
    }
    out += records[i].tags;
    out += '\n';
  }
  if (!any) {
    out += q.lemma;
    out += how == format::tsv ? "\t+?\t\n" : "\t+?\n";
  }
  if (how == format::text) out += '\n';
}

// ------------------------------------------------------------------ lexeme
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

int run_generate(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, command_named("generate"));
  std::string path, default_pattern;
  bool has_default_pattern = false;
  block_check check = checked;
  char flags = 0;
  format how = format::text;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "dictionary") path = option.value;
    if (option.name == "mode") flags = parse_mode(option.value);
    if (option.name == "format") how = parse_format(option.value);
    if (option.name == "tags") default_pattern = option.value, has_default_pattern = true;
    if (option.name == "no-check") check = unchecked;
  }
  // Decision: no default generator: $VORLA_DICTIONARY and the sample name
  // analysers, and generating from an analyser gives lemmas, not forms.
  if (path.empty()) throw usage_error("generate wants a generator (-d GEN.dict)");
  if (has_default_pattern) {
    glob check;
    std::string error;
    if (!check.compile(default_pattern, error))
      throw usage_error("the tag pattern '" + default_pattern + "' is not a valid pattern: " + error);
  }
  dictionary gen(path, check);
  require_generator(gen.handle, path, "generate -d");
  record_finder finder(gen.handle);
  query q;
  return for_each_query("generate", parsed.operands,
                        [&](const std::string& text, std::string& out, std::string& why) {
    if (!read_query(text, has_default_pattern ? &default_pattern : nullptr, q, why)) return false;
    const fsa_record* records;
    int stopped;
    const int count = finder.find(q.lemma, flags, &records, stopped);
    write_generated(out, q, records, count, how);
    warn_if_stopped("generate", q.lemma, stopped);
    return true;
  });
}

int run_lexeme(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, command_named("lexeme"));
  std::string dictionary_option, generator_path;
  block_check check = checked;
  char flags = 0;
  format how = format::text;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "dictionary") {
      if (option.value.empty()) throw usage_error("-d wants a dictionary file");
      dictionary_option = option.value;
    }
    if (option.name == "generator") generator_path = option.value;
    if (option.name == "no-check") check = unchecked;
    if (option.name == "mode") flags = parse_mode(option.value);
    if (option.name == "format") how = parse_format(option.value);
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
