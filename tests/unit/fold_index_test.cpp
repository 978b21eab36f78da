// The folding index (src/fold_index.h) only saves time: with it turned off
// the folding search reads every node from the image (the plain search), and
// every lookup in flags 1, 2 and 3 must answer alike, the result list byte
// for byte and the records with their stopped bits. Compiler-built
// dictionaries: the sample word list in two layouts and behind a prefix
// branch, and lists of many spellings per shape, which keep many branches
// alive through every indexed level (the root, the records two letters deep,
// the table of the first three letters and its strips of the fourth).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fold_index.h"
#include "vorla.h"
#include "vorla_compiler.h"
#include "vorla_testing.h"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first column of a word list, one form a line.
std::vector<std::string> forms_of(const std::string& words) {
  std::vector<std::string> forms;
  std::istringstream in(words);
  for (std::string line; std::getline(in, line);) forms.push_back(line.substr(0, line.find('\t')));
  return forms;
}

// The third column (the label of types 3 and 131), one a line.
std::vector<std::string> labels_of(const std::string& words) {
  std::vector<std::string> labels;
  std::istringstream in(words);
  for (std::string line; std::getline(in, line);) labels.push_back(line.substr(line.rfind('\t') + 1));
  return labels;
}

// UTF-8 text with some letters changed by pairs (from, to) of UTF-8 strings.
std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& pair : pairs)
    for (size_t at = 0; (at = text.find(pair.first, at)) != std::string::npos; at += pair.second.size())
      text.replace(at, pair.first.size(), pair.second);
  return text;
}

const std::vector<std::pair<std::string, std::string>> accents_off = {
    {"á", "a"}, {"č", "c"}, {"ď", "d"}, {"é", "e"}, {"ě", "e"}, {"í", "i"}, {"ň", "n"},
    {"ó", "o"}, {"ř", "r"}, {"š", "s"}, {"ť", "t"}, {"ú", "u"}, {"ů", "u"}, {"ý", "y"},
    {"ž", "z"}, {"Č", "C"}, {"Ř", "R"}, {"Š", "S"}, {"Ž", "Z"}};
const std::vector<std::pair<std::string, std::string>> accents_on = {
    {"a", "á"}, {"c", "č"}, {"e", "ě"}, {"r", "ř"}, {"s", "š"}, {"z", "ž"}, {"u", "ů"}};

std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// The queries a list of forms calls for: each form as stored, in capitals,
// capitalised, without and with accents, and its first one to four letters
// (the prefix table covers three, its strips the fourth).
std::vector<std::string> queries_for(const std::vector<std::string>& forms) {
  std::vector<std::string> queries;
  for (const std::string& form : forms) {
    queries.push_back(form);
    queries.push_back(upper_ascii(form));
    std::string capitalised = form;
    if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z')
      capitalised[0] = char(capitalised[0] - 'a' + 'A');
    queries.push_back(capitalised);
    queries.push_back(replaced(form, accents_off));
    queries.push_back(replaced(form, accents_on));
    size_t letters = 0;
    for (size_t at = 0; at < form.size() && letters < 4; ++at)
      if ((static_cast<unsigned char>(form[at]) & 0xC0) != 0x80 && at > 0) {
        queries.push_back(form.substr(0, at));
        ++letters;
      }
  }
  std::sort(queries.begin(), queries.end());
  queries.erase(std::unique(queries.begin(), queries.end()), queries.end());
  return queries;
}

std::vector<std::string> result_list(fsa& d, const std::string& query, int flags, char* buffer) {
  const int count = fsa_find(&d, query.c_str(), buffer, char(flags));
  std::vector<std::string> list;
  for (const char* at = buffer; int(list.size()) < count; at += std::strlen(at) + 1) list.push_back(at);
  return list;
}

// A record's strings and how, one line ("-" for a null string), and the
// stopped bits last.
std::vector<std::string> record_lines(fsa& d, const std::string& query, int flags,
                                      std::vector<char>& buffer) {
  const fsa_record* records = nullptr;
  int stopped = -1;
  const int count = fsa_find_records(&d, query.c_str(), char(flags), buffer.data(), buffer.size(),
                                     &records, &stopped);
  std::vector<std::string> lines;
  auto text = [](const char* s) { return s ? std::string(s) : std::string("-"); };
  for (int i = 0; i < count; ++i) {
    const fsa_record& r = records[i];
    lines.push_back(text(r.form) + "|" + text(r.lemma) + "|" + text(r.tags) + "|" + text(r.label) +
                    "|" + text(r.prefix) + "|" + text(r.stem) + "|" + std::to_string(r.how));
  }
  lines.push_back("stopped " + std::to_string(stopped));
  return lines;
}

struct dictionary_case {
  const char* name;
  std::string words, prefixes, stems;
  int type;
  int goto_length;  // 0: the compiler's choice
  // Queries besides those of the forms ("word:label" for the label types).
  std::vector<std::string> extra_queries;
};

// Forms of few shapes and many spellings of each (a: a á A Á ä Ä; c: c č C
// Č; e: e ě E Ě), so that folded forms collide often and a query keeps
// many branches alive at every level.
std::string spellings_list(unsigned seed, int count) {
  const char* groups[3][6] = {{"a", "á", "A", "Á", "ä", "Ä"},
                              {"c", "č", "C", "Č", "c", "č"},
                              {"e", "ě", "E", "Ě", "é", "É"}};
  auto next_random = [&]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    const unsigned shape = next_random() % 60;
    std::string form;
    for (unsigned length = 1 + shape % 7, k = 0; k < length; ++k)
      form += groups[(shape * 7 + k * 3) % 3][next_random() % 6];
    lines.push_back(form + "\t" + form + "\tT" + std::to_string(i % 5) + "\n");
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::string words;
  for (const std::string& line : lines) words += line;
  return words;
}

std::vector<dictionary_case> dictionary_cases() {
  const std::string sample = read_file(VORLA_SAMPLE_TSV);
  const size_t half = sample.find('\n', sample.size() / 2) + 1;  // at a line's end
  std::vector<dictionary_case> cases = {
      {"sample, tags", sample, "", "", 2, 0, {}},
      {"sample, labels", sample, "", "", 3, 0, {}},
      {"sample behind prefixes", sample.substr(0, half), "nej\nne\npo\n", sample.substr(half), 2,
       0, {}},
      {"spellings", spellings_list(12345, 3000), "", "", 2, 0, {}},
      {"spellings, 8-byte arcs", spellings_list(777, 1500), "", "", 2, 8, {}},
  };
  // "word:label" queries for the label layout, right and wrong labels.
  dictionary_case& labels = cases[1];
  const std::vector<std::string> forms = forms_of(labels.words);
  const std::vector<std::string> tags = labels_of(labels.words);
  for (size_t i = 0; i < forms.size(); i += 7) {
    labels.extra_queries.push_back(forms[i] + ":" + tags[i]);
    labels.extra_queries.push_back(upper_ascii(forms[i]) + ":" + tags[(i + 1) % tags.size()]);
  }
  // The prefix route: a prefix glued to stems, folded and not.
  dictionary_case& prefixed = cases[2];
  const std::vector<std::string> stems = forms_of(prefixed.stems);
  for (size_t i = 0; i < stems.size(); i += 5) {
    prefixed.extra_queries.push_back("nej" + stems[i]);
    prefixed.extra_queries.push_back(upper_ascii("po" + replaced(stems[i], accents_off)));
  }
  return cases;
}

TEST(FoldIndex, AnswersAsThePlainSearch) {
  for (const dictionary_case& c : dictionary_cases()) {
    SCOPED_TRACE(c.name);
    vorla_build::options opt;
    opt.type = c.type;
    opt.goto_length = c.goto_length;
    const std::string file = vorla_build::build_in_memory(c.words, c.prefixes, c.stems, opt);
    vt::loaded indexed(file);
    vt::loaded plain(file);
    ASSERT_EQ(indexed->state, 0) << indexed.load_err;
    ASSERT_EQ(plain->state, 0) << plain.load_err;
    ASSERT_TRUE(fsa::fold_index::present(*indexed));
    fsa::fold_index::turn_off(*plain);
    ASSERT_FALSE(fsa::fold_index::present(*plain));

    std::vector<std::string> queries = queries_for(forms_of(c.words));
    if (!c.stems.empty()) {
      const std::vector<std::string> stem_queries = queries_for(forms_of(c.stems));
      queries.insert(queries.end(), stem_queries.begin(), stem_queries.end());
    }
    queries.insert(queries.end(), c.extra_queries.begin(), c.extra_queries.end());

    std::vector<char> buffers[2] = {std::vector<char>(indexed->max_results_size),
                                    std::vector<char>(indexed->max_results_size)};
    std::vector<char> records[2] = {std::vector<char>(fsa_records_buffer_size(indexed.get())),
                                    std::vector<char>(fsa_records_buffer_size(indexed.get()))};
    int failures = 0;
    size_t answered = 0;
    for (const std::string& query : queries)
      for (int flags : {1, 2, 3}) {
        const std::vector<std::string> list = result_list(*indexed, query, flags, buffers[0].data());
        answered += list.empty() ? 0 : 1;
        const bool same =
            list == result_list(*plain, query, flags, buffers[1].data()) &&
            record_lines(*indexed, query, flags, records[0]) ==
                record_lines(*plain, query, flags, records[1]);
        if (!same) {
          ADD_FAILURE() << "the indexed and the plain search differ: " << vt::show(query)
                        << " flags " << flags;
          if (++failures == 5) return;
        }
      }
    // Most queries are stored forms: a comparison of empty lists alone
    // would show nothing.
    EXPECT_GT(answered, queries.size());
  }
}

// The format lets a node's arcs stand in any order, and `vorla build
// --keep-order` relies on it. Every entry of a compiler-built dictionary,
// laid out again as a trie once with each node's arcs in ascending letter
// order and once in descending order: both files answer every query in
// every mode with the same results (a reader that stopped a node's scan at
// the first letter past the one it seeks, or searched a node by halves,
// would lose answers in the second), and in the descending file the index
// and the plain search still agree exactly.
int collect_entry(void* context, const char* entry, size_t length) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(entry, length);
  return 0;
}

TEST(FoldIndex, ArcsInAnyOrderAnswerTheSameResults) {
  for (const dictionary_case& c : dictionary_cases()) {
    SCOPED_TRACE(c.name);
    vorla_build::options opt;
    opt.type = c.type;
    const std::string compiled = vorla_build::build_in_memory(c.words, c.prefixes, c.stems, opt);
    vt::loaded original(compiled);
    ASSERT_EQ(original->state, 0) << original.load_err;
    std::vector<std::string> entries;
    fsa_for_each_entry(original.get(), collect_entry, &entries);
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> descending(entries.rbegin(), entries.rend());
    vt::layout layout;
    layout.goto_length = 4;
    // The compiler's header, with the layout's width.
    std::string header = compiled.substr(0, 20);
    header[7] = char((header[7] & 0xF0) | layout.goto_length);
    vt::loaded ascending_file(header + vt::lay_out(vt::trie(entries, true), layout));
    vt::loaded descending_file(header + vt::lay_out(vt::trie(descending), layout));
    vt::loaded descending_plain(header + vt::lay_out(vt::trie(descending), layout));
    for (const vt::loaded* d : {&ascending_file, &descending_file, &descending_plain})
      ASSERT_EQ((*d)->state, 0) << d->load_err;
    fsa::fold_index::turn_off(*descending_plain);

    std::vector<std::string> queries = queries_for(forms_of(c.words));
    if (!c.stems.empty()) {
      const std::vector<std::string> stem_queries = queries_for(forms_of(c.stems));
      queries.insert(queries.end(), stem_queries.begin(), stem_queries.end());
    }
    queries.insert(queries.end(), c.extra_queries.begin(), c.extra_queries.end());
    std::vector<char> buffer(ascending_file->max_results_size);
    int failures = 0;
    size_t answered = 0;
    for (const std::string& query : queries)
      for (int flags = 0; flags <= 4; ++flags) {
        std::vector<std::string> ascending = result_list(*ascending_file, query, flags, buffer.data());
        const std::vector<std::string> reversed = result_list(*descending_file, query, flags, buffer.data());
        const bool same_order_either_search =
            reversed == result_list(*descending_plain, query, flags, buffer.data());
        std::vector<std::string> reversed_set = reversed;
        std::sort(ascending.begin(), ascending.end());
        std::sort(reversed_set.begin(), reversed_set.end());
        answered += ascending.empty() ? 0 : 1;
        if (ascending != reversed_set || !same_order_either_search) {
          ADD_FAILURE() << "descending arcs answer otherwise: " << vt::show(query) << " flags " << flags;
          if (++failures == 5) return;
        }
      }
    EXPECT_GT(answered, queries.size());
  }
}

// A damaged file whose root holds two arcs of one letter, and a node below
// it likewise. Under flags 1 only 'x' answers 'x', so a scan of a node
// stops at the first 'x'; under flags 2 and 3 'X' answers too, so it goes
// on to the second. The index must follow exactly what the scan follows,
// at the root too.
TEST(FoldIndex, TwoArcsOfOneLetterAsTheScanFollowsThem) {
  vt::graph gr;
  const int root = gr.add_node(), first = gr.add_node(), second = gr.add_node(),
            below = gr.add_node(), colon = gr.add_node(), end = gr.add_node();
  gr.add_arc(root, 'a', false, below);
  gr.add_arc(root, 'x', false, first);
  gr.add_arc(root, 'x', false, second);
  gr.add_arc(first, ':', false, end);
  gr.add_arc(second, ':', false, end);
  gr.add_arc(below, 'x', false, colon);
  gr.add_arc(below, 'x', false, colon);
  gr.add_arc(colon, ':', false, end);
  gr.add_arc(end, 'A', true, -1);
  vt::header h;
  const std::string file = vt::dictionary(h, vt::lay_out(gr, vt::layout()));
  vt::loaded indexed(file);
  vt::loaded plain(file);
  ASSERT_EQ(indexed->state, 0) << indexed.load_err;
  ASSERT_TRUE(fsa::fold_index::present(*indexed));
  fsa::fold_index::turn_off(*plain);
  std::vector<char> buffer(indexed->max_results_size);
  for (const char* query : {"x", "ax", "X"})
    for (int flags : {1, 2, 3}) {
      const std::vector<std::string> expected = result_list(*plain, query, flags, buffer.data());
      EXPECT_EQ(expected.size(), flags == 1 ? 1u : 2u) << query << " flags " << flags;
      EXPECT_EQ(result_list(*indexed, query, flags, buffer.data()), expected)
          << query << " flags " << flags;
    }
}

}  // namespace
