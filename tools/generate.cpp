// vorla generate: word forms from a lemma, through a generator (a
// dictionary keyed by the lemma, `vorla build --generator`).
//
// A generator's lookup of a lemma gives one record per form: record.form is
// the stored lemma that matched, record.lemma the form, record.tags its tags.
// `generate` filters those by a tag pattern.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <string>
#include <vector>

#include "cli.h"
#include "generation.h"
#include "glob.h"
#include "input.h"
#include "job_pool.h"

namespace vorla_cli {
namespace {

using format = forms_format;

// One query: views into the text of its line.
struct query {
  std::string_view lemma;
  bool has_pattern = false;
  std::string_view pattern;
  // The pattern is a tag string (glob::is_literal): the library keeps the
  // records of those tags alone. Otherwise the whole paradigm comes, and
  // the pattern picks.
  bool literal = false;
  bool queryable = false;
};

// The compiled patterns of one batch, each distinct pattern once: the
// queries of a batch mostly share a few, and a compile costs more than a
// match. A pattern's text must outlive the batch (it lies in the batch's
// text, or is the default pattern).
class pattern_cache {
 public:
  void clear() {
    index_.clear();
    used_ = 0;
    last_ = nullptr;
  }
  // The compiled pattern; null with error set when it is not a pattern.
  const glob* get(std::string_view pattern, std::string& error) {
    if (last_ && pattern == last_text_) return last_;
    auto found = index_.find(pattern);
    size_t k;
    if (found != index_.end()) {
      k = found->second;
    } else {
      k = used_++;
      if (k == compiled_.size()) compiled_.emplace_back();
      compiled_[k].valid = compiled_[k].pattern.compile(pattern, compiled_[k].error);
      index_.emplace(pattern, k);
    }
    if (!compiled_[k].valid) {
      error = compiled_[k].error;
      return nullptr;
    }
    last_text_ = pattern;
    return last_ = &compiled_[k].pattern;
  }

 private:
  struct entry {
    glob pattern;
    bool valid = false;
    std::string error;
  };
  std::deque<entry> compiled_;  // slots reused from batch to batch; never moved
  size_t used_ = 0;
  std::unordered_map<std::string_view, size_t> index_;
  const glob* last_ = nullptr;
  std::string_view last_text_;
};

// "lemma" or "lemma<TAB>pattern"; false with why set when it is not a query.
bool read_query(const fsa* gen, std::string_view text, const std::string* default_pattern, query& q,
                pattern_cache& patterns, const glob*& tags, std::string& why) {
  const size_t tab = text.find('\t');
  q.lemma = text.substr(0, tab);
  q.has_pattern = tab != std::string_view::npos;
  q.pattern = {};
  q.literal = false;
  tags = nullptr;
  if (q.has_pattern) {
    q.pattern = text.substr(tab + 1);
    if (q.pattern.find('\t') != std::string_view::npos)
      return why = "a query is a lemma, or a lemma, a TAB and a tag pattern; this one has more TABs", false;
  } else if (default_pattern) {
    q.has_pattern = true;
    q.pattern = *default_pattern;
  }
  if (q.lemma.empty()) return why = "the query's lemma is empty", false;
  q.literal = q.has_pattern && glob::is_literal(q.pattern);
  if (q.has_pattern && !q.literal) {
    std::string error;
    tags = patterns.get(q.pattern, error);
    if (!tags)
      return why = "the tag pattern '" + std::string(q.pattern) + "' is not a valid pattern: " + error,
             false;
  }
  q.queryable = is_queryable(gen, q.lemma);
  return true;
}

// Decision: tags equal to the pattern match too, so a tag string that holds
// '*', '?' or '[' is found by typing it as it is.
// A literal pattern's records are those of its tags alone, unless the call
// asked for tags that start with it (prefix_call).
bool wanted(const query& q, const glob* tags, bool prefix_call, const char* record_tags) {
  if (q.literal) return !prefix_call || q.pattern == record_tags;
  return !tags || q.pattern == record_tags || tags->matches(record_tags);
}

// What every tag string a pattern matches starts with: its characters up to
// the first that is not itself.
std::string_view literal_start(std::string_view pattern) {
  return pattern.substr(0, std::min(pattern.find_first_of("*?[\\", 0, 4), pattern.size()));
}

void write_generated(std::string& out, const query& q, const glob* tags, bool prefix_call,
                     const fsa_record* records, int count, format how) {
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
      if (!wanted(q, tags, prefix_call, records[i].tags)) continue;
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
    if (!wanted(q, tags, prefix_call, records[i].tags)) continue;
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

// A batch of queries and what answers them. Each line of standard error
// (a refused query, an incomplete answer) is written once the output before
// it is, so that both streams read in order on one terminal.
struct generate_job {
  std::string text;                                 // the queries' text
  std::vector<std::pair<size_t, size_t>> lines;    // each query: offset and length in text
  unsigned long long first_line = 0;                // the number of the first (standard input)
  std::string output;
  std::vector<std::pair<size_t, std::string>> notes;  // (bytes of output before it, the line)
  bool refused = false;                             // some line was not a query
  bool flush_after = false;

  void clear() {
    text.clear();
    lines.clear();
    output.clear();
    notes.clear();
    refused = false;
    flush_after = false;
  }
};

// Answers jobs: one per worker thread, each with its buffers made once.
class generator {
 public:
  generator(fsa* gen, char flags, format how, const std::string* default_pattern)
      : gen_(gen),
        flags_(flags),
        how_(how),
        default_pattern_(default_pattern),
        // Room for a paradigm however large, and for many queries a call.
        buffer_(fsa_records_buffer_size(gen) + (1 << 20)) {}

  void run(generate_job& work) {
    const size_t count = work.lines.size();
    queries_.resize(count);
    tags_.resize(count);
    whys_.resize(count);
    patterns_.clear();
    // 1. Read the queries; those the library is to answer go into one run
    //    of NUL-terminated queries, a literal pattern behind a TAB.
    //    With any pattern among them, the library keeps the records whose
    //    tags start with each query's literal part, and the patterns pick.
    block_.clear();
    offsets_.clear();
    bool prefix_call = false;
    for (size_t i = 0; i < count; ++i) {
      const std::string_view line(work.text.data() + work.lines[i].first, work.lines[i].second);
      whys_[i].clear();
      query& q = queries_[i];
      if (!read_query(gen_, line, default_pattern_, q, patterns_, tags_[i], whys_[i])) continue;
      if (!q.queryable) continue;
      offsets_.push_back(block_.size());
      block_.append(q.lemma.data(), q.lemma.size());
      const std::string_view wanted_tags = q.literal ? q.pattern : literal_start(q.pattern);
      if (q.literal || (q.has_pattern && !wanted_tags.empty())) {
        block_ += '\t';
        block_.append(wanted_tags.data(), wanted_tags.size());
      }
      block_ += '\0';
      prefix_call = prefix_call || tags_[i];
    }
    // 2. Answer them in order, as many a library call as the buffer holds,
    //    and write every line's answer.
    answers_.resize(offsets_.size());
    const fsa_record* records = nullptr;
    size_t asked = 0, call_first = 0, call_end = 0;  // the call holds [call_first, call_end)
    for (size_t i = 0; i < count; ++i) {
      const query& q = queries_[i];
      if (!whys_[i].empty()) {
        note(work, "vorla generate: line " + std::to_string(work.first_line + i) + ": " + whys_[i] + "\n");
        work.refused = true;
        continue;
      }
      if (!q.queryable) {
        write_generated(work.output, q, tags_[i], prefix_call, nullptr, 0, how_);
        continue;
      }
      if (asked == call_end) {
        const size_t answered =
            fsa_generate_many(gen_, block_.data() + offsets_[asked], offsets_.size() - asked, flags_,
                              prefix_call ? fsa_tags_prefix : fsa_tags_equal, buffer_.data(), buffer_.size(), &records, answers_.data());
        if (answered == 0) throw tool_error("the generator answered no query");
        call_first = asked;
        call_end = asked + answered;
      }
      const fsa_word_answer& a = answers_[asked - call_first];
      write_generated(work.output, q, tags_[i], prefix_call, records + a.first, a.count, how_);
      if (a.stopped) note(work, stopped_warning(q.lemma, a.stopped));
      ++asked;
    }
  }

 private:
  static void note(generate_job& work, std::string line) {
    work.notes.emplace_back(work.output.size(), std::move(line));
  }

  // Decision: an answer cut short (a full buffer or the lookup's arc
  // allowance) is written as far as it goes, with one warning naming the
  // lemma.
  static std::string stopped_warning(std::string_view lemma, int stopped) {
    return "vorla generate: warning: the answer for '" + std::string(lemma) + "' is incomplete (" +
           (stopped & fsa_stopped_full ? "no room for more records" : "the lookup's arc allowance is spent") +
           ")\n";
  }

  fsa* gen_;
  const char flags_;
  const format how_;
  const std::string* default_pattern_;
  std::vector<char> buffer_;
  std::vector<fsa_word_answer> answers_;
  std::vector<query> queries_;
  std::vector<const glob*> tags_;
  std::vector<std::string> whys_;
  std::vector<size_t> offsets_;  // where each query the library answers starts in block_
  std::string block_;
  pattern_cache patterns_;
};



// Writes a job's output, each note after the output before it.
void write_job(output& out, const generate_job& work) {
  size_t written = 0;
  for (const auto& note : work.notes) {
    out.write(work.output.data() + written, note.first - written);
    written = note.first;
    out.flush();
    write_all(2, note.second.data(), note.second.size());
  }
  out.write(work.output.data() + written, work.output.size() - written);
  if (work.flush_after) out.flush();
}

unsigned parse_generate_jobs(const std::string& value) {
  unsigned jobs = 0;
  bool ok = !value.empty() && value.size() <= 4;
  for (char c : value) {
    if (c < '0' || c > '9') ok = false;
    jobs = jobs * 10 + unsigned(c - '0');
  }
  if (!ok || jobs < 1 || jobs > 256)
    throw usage_error("-j wants a number of threads from 1 to 256, not '" + value + "'");
  return jobs;
}

// Queries a batch: enough that a library call answers many, few enough
// that the first answers come soon.
const size_t batch_queries = 256;

}  // namespace

int run_generate(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, command_named("generate"));
  std::string path, default_pattern;
  bool has_default_pattern = false;
  block_check check = checked;
  char flags = 0;
  unsigned jobs = 1;
  format how = forms_format::text;
  bool apertium_input = false, null_flush = false, marks = true, format_given = false, mode_given = false;
  std::vector<std::string> inputs;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "input") inputs.push_back(option.value);
    if (option.name == "null-flush") null_flush = true;
    if (option.name == "no-marks") marks = false;
    if (option.name == "input-format") {
      if (option.value == "apertium") apertium_input = true;
      else if (option.value != "lines")
        throw usage_error("unknown input format '" + option.value + "' (lines, apertium)");
    }
    if (option.name == "format") format_given = true;
    if (option.name == "mode") mode_given = true;
    if (option.name == "dictionary") path = option.value;
    if (option.name == "mode") flags = parse_mode(option.value);
    if (option.name == "format") how = parse_forms_format(option.value);
    if (option.name == "jobs") jobs = parse_generate_jobs(option.value);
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
  if (!apertium_input && (null_flush || !marks || !inputs.empty()))
    throw usage_error(std::string(null_flush ? "-z" : !marks ? "--no-marks" : "-i") +
                      " goes with --input-format apertium");
  if (apertium_input) {
    if (!parsed.operands.empty()) throw usage_error("--input-format apertium reads standard input or -i files");
    if (format_given || mode_given || has_default_pattern || jobs != 1)
      throw usage_error("--input-format apertium goes without -f, -m, --tags and -j");
  }
  dictionary gen(path, check);
  require_generator(gen.handle, path, "generate -d");
  if (apertium_input) {
    input_files stream(inputs);
    output out(1);
    run_apertium_generation(gen.handle, stream, null_flush, marks, out);
    return exit_ok;
  }
  const std::string* pattern = has_default_pattern ? &default_pattern : nullptr;
  output out(1);

  if (!parsed.operands.empty()) {
    // Every operand is checked before anything is written: a bad one is
    // wrong usage.
    generate_job work;
    pattern_cache patterns;
    for (const std::string& operand : parsed.operands) {
      query q;
      const glob* tags;
      std::string why;
      if (!read_query(gen.handle, operand, pattern, q, patterns, tags, why)) throw usage_error(why);
      work.lines.emplace_back(work.text.size(), operand.size());
      work.text += operand;
    }
    generator(gen.handle, flags, how, pattern).run(work);
    write_job(out, work);
    out.flush();
    return exit_ok;
  }

  std::vector<std::unique_ptr<generator>> workers;
  for (unsigned k = 0; k < jobs; ++k) workers.emplace_back(new generator(gen.handle, flags, how, pattern));
  bool refused = false;  // written by the writer only
  job_pool<generate_job> pool(
      jobs, [&](generate_job& work, unsigned k) { workers[k]->run(work); },
      [&](generate_job& work) {
        write_job(out, work);
        refused = refused || work.refused;
      });
  line_reader input;
  std::string line;
  generate_job* work = pool.next();
  auto start_job = [&] {
    work = pool.next();
    if (!work) return;
    work->clear();
    work->first_line = input.number() + 1;
  };
  auto submit = [&](bool flush_after) {
    work->flush_after = flush_after;
    pool.submit();
    start_job();
  };
  if (work) {
    work->clear();
    work->first_line = 1;
  }
  while (work && input.next(line, [&] {
    // Before the reader waits for more input, everything read so far is
    // answered and shown.
    if (!work->lines.empty()) submit(true);
    if (!work) return;
    pool.wait_written();
    out.flush();
  })) {
    if (!work) break;
    work->lines.emplace_back(work->text.size(), line.size());
    work->text += line;
    if (work->lines.size() == batch_queries) submit(false);
  }
  if (work && !work->lines.empty()) submit(false);
  pool.finish();
  out.flush();
  return refused ? exit_failure : exit_ok;
}
}  // namespace vorla_cli
