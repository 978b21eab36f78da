// The folding modes (flags 1 to 3) and decomposed queries on a dictionary of
// UTF-8 letters: a list of several scripts through every mode, with the
// answers written out by hand; the records' how; the prefix route; the
// allowance of arcs.
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "fold_index.h"
#include "vorla_compiler.h"
#include "vorla_testing.h"

namespace {

// Every stored form is its own lemma, tag N: an answer "form:N" shows which
// stored form a search reached. Stored (byte) order: Camões blabær blåbær
// caj izmir nino niño père Čaj čaj İzmir Σοφία λόγος σοφία σοφια ЁЛКА Ёлка
// Москва елка ёлка हिन्दी 𐐀𐐯.
const char* const forms[] = {
    "ёлка", "елка", "Ёлка", "ЁЛКА", "Москва", "σοφία", "Σοφία", "σοφια", "λόγος", "Camões", "niño",
    "nino", "père", "blåbær", "blabær", "čaj", "Čaj", "caj", "हिन्दी", "𐐀𐐯", "İzmir", "izmir",
};

std::string word_list() {
  std::string list;
  for (const char* form : forms) list += std::string(form) + "\t" + form + "\tN\n";
  return list;
}

vt::loaded* build(const std::string& words, const std::string& prefixes = "", const std::string& stems = "") {
  vorla_build::options opt;
  opt.type = 2;
  opt.encoding = vorla_build::letter_encoding::utf8;
  return new vt::loaded(vorla_build::build_in_memory(words, prefixes, stems, opt));
}

struct fold_case {
  const char* query;
  int flags;
  std::vector<std::string> forms;  // the stored forms found, in order
};

class Scripts : public testing::Test {
 protected:
  static void SetUpTestSuite() { dict_ = build(word_list()); }
  static void TearDownTestSuite() {
    delete dict_;
    dict_ = nullptr;
  }
  static vt::loaded* dict_;
};
vt::loaded* Scripts::dict_ = nullptr;

std::vector<std::string> answers(const std::vector<std::string>& found) {
  std::vector<std::string> out;
  for (const std::string& form : found) out.push_back(form + ":N");
  return out;
}

TEST_F(Scripts, EveryModeFindsWhatItsFoldingMatches) {
  ASSERT_EQ((*dict_)->state, 0) << dict_->load_err;
  // Flags 1: accents removed (the base letter), case kept, the retries of
  // flags 0; 2: lower-cased, one search; 3: both; 0 and 4 for comparison.
  const fold_case cases[] = {
      // ё is е with a diaeresis; Cyrillic capitals.
      {"елка", 0, {"елка"}},
      {"елка", 1, {"елка", "ёлка"}},
      {"елка", 2, {"елка"}},
      {"елка", 3, {"ЁЛКА", "Ёлка", "елка", "ёлка"}},
      {"Елка", 3, {"ЁЛКА", "Ёлка", "елка", "ёлка"}},
      {"ЁЛКА", 0, {"ЁЛКА", "Ёлка", "ёлка"}},
      {"ЁЛКА", 1, {"ЁЛКА", "Ёлка", "елка", "ёлка"}},
      {"ЁЛКА", 2, {"ЁЛКА", "Ёлка", "ёлка"}},
      {"ЁЛКА", 4, {"ЁЛКА"}},
      {"москва", 0, {}},
      {"москва", 2, {"Москва"}},
      {"МОСКВА", 0, {"Москва"}},
      // Greek: tonos is an accent; final sigma is not sigma (no special
      // casing: Σ lower-cases to σ only).
      {"σοφια", 1, {"σοφία", "σοφια"}},
      {"ΣΟΦΙΑ", 3, {"Σοφία", "σοφία", "σοφια"}},
      {"ΣΟΦΊΑ", 2, {"Σοφία", "σοφία"}},
      {"ΣΟΦΊΑ", 0, {"Σοφία", "σοφία"}},
      {"λογος", 1, {"λόγος"}},
      {"ΛΌΓΟΣ", 2, {}},
      {"ΛΌΓΟΣ", 3, {}},
      // Latin beyond Latin-2; the query's own accents fold too; æ has no
      // base letter but itself.
      {"camoes", 1, {}},
      {"Camoes", 1, {"Camões"}},
      {"camoes", 3, {"Camões"}},
      {"CAMÕES", 0, {"Camões"}},
      {"nino", 1, {"nino", "niño"}},
      {"niño", 1, {"nino", "niño"}},
      {"niño", 0, {"niño"}},
      {"NIÑO", 2, {"niño"}},
      {"NINO", 3, {"nino", "niño"}},
      {"pere", 1, {"père"}},
      {"PÈRE", 1, {"père"}},
      {"PERE", 2, {}},
      {"blabær", 1, {"blabær", "blåbær"}},
      {"BLÅBÆR", 2, {"blåbær"}},
      {"BLÅBÆR", 3, {"blabær", "blåbær"}},
      {"caj", 1, {"caj", "čaj"}},
      {"CAJ", 1, {"Čaj", "caj", "čaj"}},
      // A script with combining marks (Devanagari vowel signs, virama):
      // the marks are characters of their own, folded to themselves.
      {"हिन्दी", 1, {"हिन्दी"}},
      {"हिन्दी", 3, {"हिन्दी"}},
      // Letters outside the BMP (Deseret) have a case.
      {"𐐨𐐯", 0, {}},
      {"𐐨𐐯", 2, {"𐐀𐐯"}},
      {"𐐨𐐯", 3, {"𐐀𐐯"}},
      // Capital I with dot above: its base is I, its simple lower case
      // itself, so only the modes that remove accents join it with i.
      {"Izmir", 1, {"İzmir", "izmir"}},
      {"izmir", 2, {"izmir"}},
      {"izmir", 3, {"izmir", "İzmir"}},
      // Decomposed queries read as composed: е + U+0308, c + U+030C.
      {"е\u0308лка", 0, {"ёлка"}},
      {"Е\u0308ЛКА", 0, {"ЁЛКА", "Ёлка", "ёлка"}},
      {"Е\u0308лка", 2, {"ЁЛКА", "Ёлка", "ёлка"}},
      {"e\u0308lka", 1, {}},
      {"c\u030Caj", 0, {"čaj"}},
      {"C\u030Caj", 0, {"Čaj", "čaj"}},
      {"C\u030CAJ", 3, {"caj", "Čaj", "čaj"}},
      {"pe\u0300re", 4, {"père"}},
  };
  for (const fold_case& c : cases)
    EXPECT_EQ(vt::results(**dict_, c.query, c.flags), answers(c.forms)) << c.query << " flags " << c.flags;
}

TEST_F(Scripts, RecordsSayHowTheFormDiffers) {
  struct how_case {
    const char* query;
    int flags;
    std::vector<std::pair<std::string, int>> found;  // form, how
  };
  const how_case cases[] = {
      {"ёлка", 3, {{"ЁЛКА", fsa_how_case}, {"Ёлка", fsa_how_case}, {"елка", fsa_how_accents}, {"ёлка", fsa_how_as_written}}},
      {"nino", 1, {{"nino", fsa_how_as_written}, {"niño", fsa_how_accents}}},
      {"NINO", 3, {{"nino", fsa_how_case}, {"niño", fsa_how_accents}}},
      {"e\u0308лка", 1, {}},
      {"е\u0308лка", 1, {{"елка", fsa_how_accents}, {"ёлка", fsa_how_as_written}}},
  };
  std::vector<char> buffer(fsa_records_buffer_size(dict_->get()));
  for (const how_case& c : cases) {
    const fsa_record* records = nullptr;
    const int count = fsa_find_records(dict_->get(), c.query, char(c.flags), buffer.data(), buffer.size(),
                                       &records, nullptr);
    std::vector<std::pair<std::string, int>> found;
    for (int i = 0; i < count; ++i) found.emplace_back(records[i].form, records[i].how);
    EXPECT_EQ(found, c.found) << c.query << " flags " << c.flags;
  }
}

TEST(ScriptsPrefixRoute, FoldsThePrefixAndTheStem) {
  // The prefix "не" and the stems "ёлка", "Ёлка": "неелка" is no stored
  // word, so the route joins the prefix to each stem that folds alike.
  std::unique_ptr<vt::loaded> dict(build("дом\tдом\tN\n", "не\n", "ёлка\tёлка\tN\nЁлка\tЁлка\tN\n"));
  ASSERT_EQ((*dict)->state, 0) << dict->load_err;
  EXPECT_EQ(vt::results(**dict, "неелка", 1), (std::vector<std::string>{"неёлка:N"}));
  EXPECT_EQ(vt::results(**dict, "НЕЕЛКА", 3), (std::vector<std::string>{"неЁлка:N", "неёлка:N"}));
  EXPECT_EQ(vt::results(**dict, "неелка", 2), (std::vector<std::string>{}));
  EXPECT_EQ(vt::results(**dict, "не", 3), (std::vector<std::string>{}));
}

// The search descends only below the lead bytes whose characters the
// dictionary spells, noted at load: each accented letter here is spelled
// once, at a different depth, after a shared ending, with a three-byte
// letter and one of lead 0xC7 among them, so a walk that missed any node
// would lose its form.
TEST(ScriptsLeads, EveryCharacterTheDictionarySpellsAnswers) {
  std::unique_ptr<vt::loaded> dict(build(
      "ka\tka\tN\nkot\tkot\tN\nkót\tkót\tN\nzazolc\tzazolc\tN\nzażółć\tzażółć\tN\nǫko\tǫko\tN\nḱa\tḱa\tN\n"));
  ASSERT_EQ((*dict)->state, 0) << dict->load_err;
  const fold_case cases[] = {
      {"kot", 3, {"kot", "kót"}},
      {"KOT", 3, {"kot", "kót"}},
      {"zazolc", 3, {"zazolc"}},  // ł is no l with a mark: it folds to itself
      {"ZAZOŁC", 3, {"zażółć"}},
      {"oko", 1, {"ǫko"}},
      {"ka", 3, {"ka", "ḱa"}},
      {"kőt", 3, {"kot", "kót"}},  // a query letter the dictionary never spells
      {"kőt", 0, {}},
  };
  for (const fold_case& c : cases)
    EXPECT_EQ(vt::results(**dict, c.query, c.flags), answers(c.forms)) << c.query << " flags " << c.flags;
}

TEST(ScriptsBound, AFoldingAnswerFitsTheResultArea) {
  // Forms that fold together make one answer of flags 3: the compiler's
  // bound on the result area groups them by the same folding.
  std::string list;
  const char* const spellings[] = {"ёлка", "елка", "Ёлка", "ЁЛКА", "ЕЛКА", "Елка", "ёЛКА", "еЛКА"};
  for (const char* form : spellings)
    for (int tag = 0; tag < 20; ++tag) list += std::string(form) + "\t" + form + "\tsubst:sg:" + std::to_string(tag) + "\n";
  std::unique_ptr<vt::loaded> dict(build(list));
  ASSERT_EQ((*dict)->state, 0) << dict->load_err;
  std::vector<char> buffer((*dict)->max_results_size);
  int stopped = -1;
  EXPECT_EQ(fsa_find_flagged(dict->get(), "елка", buffer.data(), 3, &stopped), 160);
  EXPECT_EQ(stopped, 0);
}

TEST(ScriptsArcs, TheFoldingSearchPaysForItsArcs) {
  // A hand-laid dictionary of UTF-8 letters whose 40 levels each hold 'a',
  // 'A' and 'á' (two arcs, C3 A1) to one next node: a query of 40 a's
  // matches along 2^40 paths in flags 1 and 2 and 3^40 in flags 3, none of
  // which ends in an entry. The search spends its allowance and says so,
  // without an answer.
  vt::graph g;
  int node = g.add_node();
  for (int level = 0; level < 40; ++level) {
    const int next = g.add_node();
    const int second = g.add_node();
    g.add_arc(node, 'A', false, next);
    g.add_arc(node, 'a', false, next);
    g.add_arc(node, 0xC3, false, second);
    g.add_arc(second, 0xA1, false, next);
    node = next;
  }
  vt::header h;
  h.type = 130;
  h.version_minor = vorla_minor_utf8;
  vt::loaded d(vt::dictionary(h, vt::lay_out(g, vt::layout())));
  ASSERT_EQ(d->state, 0) << d.load_err;
  ASSERT_EQ(fsa_encoding(d.get()), fsa_encoding_utf8);
  std::vector<char> buffer(d->max_results_size);
  const std::string query(40, 'a');
  for (char flags : {1, 2, 3}) {
    int stopped = 0;
    EXPECT_EQ(fsa_find_flagged(d.get(), query.c_str(), buffer.data(), flags, &stopped), 0);
    // a and á answer in flags 1, a and A in 2, all three in 3.
    EXPECT_EQ(stopped, fsa_stopped_arcs) << int(flags);
  }
}

// The folding index of a UTF-8 dictionary keeps the bytes of its wide nodes
// side by side; the list of several scripts, with one wide node below "k"
// (ASCII letters, and lead bytes of Latin, Greek and Cyrillic letters, some
// of which fold alike), answers every query in every mode with and without
// it, the same entries in the same order.
TEST(ScriptsIndex, TheIndexedSearchAnswersAsThePlainOne) {
  const char* const wide[] = {"ka", "kA", "kb", "kc", "kd", "ke", "kf", "kg", "kh", "ki", "kn", "ko",
                              "ká", "kÁ", "kč", "kČ", "ké", "kě", "kŠ", "kš", "kα", "kά", "kё", "kе",
                              "k-", "k1", "kaa", "káa", "kěj"};
  std::string list = word_list();
  for (const char* form : wide) list += std::string(form) + "\t" + form + "\tN\n";
  const std::string file = vorla_build::build_in_memory(list, "", "", [] {
    vorla_build::options opt;
    opt.type = 2;
    opt.encoding = vorla_build::letter_encoding::utf8;
    return opt;
  }());
  vt::loaded indexed(file);
  vt::loaded plain(file);
  ASSERT_EQ(indexed->state, 0) << indexed.load_err;
  ASSERT_TRUE(fsa::fold_index::present(*indexed));
  fsa::fold_index::turn_off(*plain);
  std::vector<std::string> queries(std::begin(forms), std::end(forms));
  queries.insert(queries.end(), std::begin(wide), std::end(wide));
  for (const char* query : {"KA", "ka", "KE", "ke", "kc", "KC", "ks", "KS", "kα", "KΑ", "kе", "KЁ", "kaa", "KAA",
                            "kej", "KĚJ", "k", "K", "ELKA", "NINO", "izmir", "IZMIR", "caj", "CAJ"})
    queries.push_back(query);
  size_t answered = 0;
  for (const std::string& query : queries)
    for (int flags = 0; flags <= 4; ++flags) {
      const std::vector<std::string> found = vt::results(*indexed, query.c_str(), flags);
      answered += found.empty() ? 0 : 1;
      EXPECT_EQ(found, vt::results(*plain, query.c_str(), flags)) << query << " flags " << flags;
    }
  EXPECT_GT(answered, queries.size());
}

}  // namespace
