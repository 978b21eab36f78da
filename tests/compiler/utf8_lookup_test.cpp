// utf8_lookup_test.cpp: dictionaries of UTF-8 letters, built by the compiler
// and read by the library: every type's answers, the case retries through
// the Unicode case mapping, records, the prefix route, generation, the
// listing, the structural and integrity checks, and the queries refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vorla_compiler.h"
#include "vorla_testing.h"

namespace vb = vorla_build;

namespace {

std::string hex(const std::string &s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s)
    out += std::string{digits[c >> 4], digits[c & 15], ' '};
  return out;
}

const int all_types[] = {1,   2,   3,   4,   5,   6,   7,
                         129, 130, 131, 132, 133, 134, 135};

// Letters of several scripts: none of these lines fits Latin-2.
const std::string multi_script =
    "Москвы\tМосква\tsg.gen\n" // Cyrillic
    "бегу\tбежать\tpres.1sg\n" // г and ж share their first byte, D0
    "λόγου\tλόγος\tsg.gen\n"   // Greek: υ and ς share CF
    "niños\tniño\tpl\n"        // Latin letters outside Latin-2
    "Camões\tCamões\tprop\n"
    "blåbær\tblåbær\tsg\n"
    "père\tpère\tsg\n"
    "किताबें\tकिताब\tpl\n" // Devanagari: a vowel sign and a nasal mark
    "𐐨𐐯\t𐐨\tdes\n"       // Deseret, outside the BMP, with capitals 𐐀𐐇
    "ⱥb\tⱥ\tlen\n";      // ⱥ (3 bytes) is the small letter of Ⱥ (2 bytes)

struct line {
  const char *form;
  const char *lemma;
  const char *third;
};

const line lines[] = {
    {"Москвы", "Москва", "sg.gen"},
    {"бегу", "бежать", "pres.1sg"},
    {"λόγου", "λόγος", "sg.gen"},
    {"niños", "niño", "pl"},
    {"Camões", "Camões", "prop"},
    {"blåbær", "blåbær", "sg"},
    {"père", "père", "sg"},
    {"किताबें", "किताब", "pl"},
    {"𐐨𐐯", "𐐨", "des"},
    {"ⱥb", "ⱥ", "len"},
};

// The string a lookup of a line's form gives in each type: the label types
// put the third column (the label) first, type 130 gives the form.
std::string answer_of(int type, const line &l) {
  if (type == 3 || type == 131)
    return std::string(l.third) + ":" + l.lemma;
  if (type == 130)
    return l.form;
  return std::string(l.lemma) + ":" + l.third;
}

vb::options utf8_options(int type) {
  vb::options o;
  o.type = type;
  o.encoding = vb::letter_encoding::utf8;
  return o;
}

struct built {
  std::unique_ptr<vt::loaded> dict;
  built(const std::string &words, const vb::options &o,
        const std::string &prefixes = "", const std::string &stems = "") {
    dict = std::make_unique<vt::loaded>(
        vb::build_in_memory(words, prefixes, stems, o));
    EXPECT_EQ(dict->d->state, 0) << dict->load_err;
  }
  fsa *get() const { return dict->get(); }
  std::vector<std::string> find(const std::string &word, int flags = 0) const {
    return vt::results(*dict->d, word, flags);
  }
};

TEST(Utf8Lookup, EveryTypeAnswersEveryScript) {
  for (int type : all_types) {
    SCOPED_TRACE("type " + std::to_string(type));
    built b(multi_script, utf8_options(type));
    EXPECT_EQ(fsa_encoding(b.get()), fsa_encoding_utf8);
    for (const line &l : lines) {
      for (int flags : {0, 4})
        EXPECT_EQ(b.find(l.form, flags),
                  std::vector<std::string>{answer_of(type, l)})
            << l.form;
      // A form cut short is no form.
      const std::string form = l.form;
      EXPECT_TRUE(b.find(form.substr(0, form.size() - 1), 4).empty()) << l.form;
    }
  }
}

// The case retries of flags 0 lower-case by the Unicode simple mapping:
// the rest of the word when it holds capitals, then the first letter.
TEST(Utf8Lookup, CaseRetriesUseUnicodeCaseMapping) {
  built b(multi_script, utf8_options(2));
  struct retry_case {
    const char *query;
    int flags;
    std::vector<std::string> answers;
  };
  const retry_case cases[] = {
      {"МОСКВЫ", 0, {"Москва:sg.gen"}}, // the rest lower-cased
      {"москвы", 0, {}},                // a small letter never finds a capital
      {"Бегу", 0, {"бежать:pres.1sg"}}, // the first letter lower-cased
      {"БЕГУ", 0, {"бежать:pres.1sg"}}, // both
      {"ΛΌΓΟΥ", 0, {"λόγος:sg.gen"}},   // Greek with its tonos
      {"NIÑOS", 0, {"niño:pl"}},
      {"nIÑOS", 0, {"niño:pl"}},
      {"CAMÕES", 0, {"Camões:prop"}},
      {"BLÅBÆR", 0, {"blåbær:sg"}},
      {"Père", 0, {"père:sg"}},
      {"𐐀𐐇", 0, {"𐐨:des"}},       // outside the BMP
      {"Ⱥb", 0, {"ⱥ:len"}},       // lower-casing makes the word longer
      {"किताबें", 0, {"किताब:pl"}}, // no case at all
      {"NIÑOS", 4, {}},           // as written: no retries
      {"Бегу", 4, {}},
      // The folding modes fold by Unicode (lookup_folding_utf8_test has
      // them all).
      {"NIÑOS", 1, {"niño:pl"}},
      {"NIÑOS", 2, {"niño:pl"}},
      {"NIÑOS", 3, {"niño:pl"}},
      {"ninos", 1, {"niño:pl"}},
  };
  for (const retry_case &c : cases)
    EXPECT_EQ(b.find(c.query, c.flags), c.answers)
        << c.query << " flags " << c.flags;
}

// The result area holds every form the case retries reach: the compiler
// sizes it by the forms' lower-case letters.
TEST(Utf8Lookup, ResultAreaHoldsEveryCaseRetry) {
  const std::string tags(40, 't');
  built b("МОСКВЫ\tМосква\t" + tags + "1\nМосквы\tМосква\t" + tags +
              "2\nмосквы\tмосква\t" + tags + "3\n",
          utf8_options(2));
  std::vector<char> buffer(fsa_buffer_size(b.get()));
  int stopped = -1;
  EXPECT_EQ(fsa_find_flagged(b.get(), "МОСКВЫ", buffer.data(), 0, &stopped), 3);
  EXPECT_EQ(stopped, 0);
}

// Records: the form found, its parts, and how it was found.
TEST(Utf8Lookup, RecordsTellHowTheFormWasFound) {
  built b(multi_script, utf8_options(2));
  struct record_case {
    const char *query;
    const char *form;
    const char *lemma;
    const char *tags;
    int how;
  };
  const record_case cases[] = {
      {"Москвы", "Москвы", "Москва", "sg.gen", fsa_how_as_written},
      {"МОСКВЫ", "Москвы", "Москва", "sg.gen", fsa_how_case},
      {"𐐀𐐇", "𐐨𐐯", "𐐨", "des", fsa_how_case},
      {"Ⱥb", "ⱥb", "ⱥ", "len", fsa_how_case},
      {"किताबें", "किताबें", "किताब", "pl", fsa_how_as_written},
  };
  std::vector<char> buffer(fsa_records_buffer_size(b.get()));
  for (const record_case &c : cases) {
    const fsa_record *r;
    int stopped = -1;
    ASSERT_EQ(fsa_find_records(b.get(), c.query, 0, buffer.data(),
                               buffer.size(), &r, &stopped),
              1)
        << c.query;
    EXPECT_EQ(stopped, 0);
    EXPECT_STREQ(r->form, c.form);
    EXPECT_STREQ(r->lemma, c.lemma);
    EXPECT_STREQ(r->tags, c.tags);
    EXPECT_EQ(r->how, c.how) << c.query;
  }
  // The string results agree with the records.
  char strings[4096];
  ASSERT_LE(fsa_buffer_size(b.get()), sizeof strings);
  int stopped = -1;
  EXPECT_EQ(fsa_find_flagged(b.get(), "NIÑOS", strings, 0, &stopped), 1);
  EXPECT_STREQ(strings, "niño:pl");
}

// Queries a UTF-8 dictionary refuses: bytes that are no character, ':'
// outside the label types, and a last character that runs past byte 100.
TEST(Utf8Lookup, MalformedAndOverlongQueriesAreRefused) {
  const std::string long_form = std::string(94, 'a') + "ж"; // 96 bytes
  built b(multi_script + long_form + "\t" + long_form + "\ty\n",
          utf8_options(2));
  EXPECT_EQ(b.find(long_form), std::vector<std::string>{long_form + ":y"});
  const std::string refused[] = {
      "\xD0",                     // a lead byte alone
      "ni\xC3",                   // cut short at the end
      "\xC0\xAF",                 // overlong
      "\xED\xA0\x80",             // a surrogate
      "\xF4\x90\x80\x80",         // above U+10FFFF
      "\x80niños",                // a stray continuation byte
      "niños:pl",                 // ':' outside the label types
      std::string(99, 'a') + "ж", // ж starts at byte 99 and ends at 101
  };
  char buffer[4096];
  for (const std::string &q : refused) {
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(fsa_find(b.get(), q.c_str(), buffer, 0), 0) << hex(q);
    EXPECT_EQ(buffer[0], 0);
  }
}

TEST(Utf8Lookup, PrefixRouteAndGeneration) {
  built route("niños\tniño\tpl\n", utf8_options(2), "по\nпере\n",
              "бегу\tбежать\tpres.1sg\n");
  EXPECT_EQ(route.find("побегу"), vt::strs({"побежать:pres.1sg"}));
  EXPECT_EQ(route.find("ПОБЕГУ"),
            vt::strs({"побежать:pres.1sg"})); // lower-cased for the route
  EXPECT_EQ(route.find("перебегу"), vt::strs({"перебежать:pres.1sg"}));
  EXPECT_TRUE(route.find("побег").empty());
  std::vector<char> buffer(fsa_records_buffer_size(route.get()));
  const fsa_record *r;
  ASSERT_EQ(fsa_find_records(route.get(), "побегу", 0, buffer.data(),
                             buffer.size(), &r, nullptr),
            1);
  EXPECT_STREQ(r->prefix, "по");
  EXPECT_STREQ(r->stem, "бегу");
  EXPECT_EQ(r->how, fsa_how_prefix);

  vb::options o = utf8_options(2);
  o.kind = "generator";
  built gen("Москвы\tМосква\tед.род\nМоскве\tМосква\tед."
            "дат\nМоскву\tМосква\tед.вин\n",
            o);
  const char queries[] = "Москва\tед.дат\0Москва\tед.\0Москва\0";
  std::vector<char> space(fsa_records_buffer_size(gen.get()));
  fsa_word_answer answers[3];
  ASSERT_EQ(fsa_generate_many(gen.get(), queries, 3, 4, fsa_tags_equal,
                              space.data(), space.size(), &r, answers),
            3u);
  ASSERT_EQ(answers[0].count, 1);
  EXPECT_STREQ(r[answers[0].first].lemma, "Москве");
  EXPECT_EQ(answers[1].count, 0);
  EXPECT_EQ(answers[2].count, 3);
  // A prefix of the tags' bytes: "ед." keeps all three, "ед." and the
  // first byte of д and в (D0, not р's D1) two.
  const char prefix_queries[] = "Москва\tед.\0Москва\tед.\xD0";
  ASSERT_EQ(fsa_generate_many(gen.get(), prefix_queries, 2, 4, fsa_tags_prefix,
                              space.data(), space.size(), &r, answers),
            2u);
  EXPECT_EQ(answers[0].count, 3);
  EXPECT_EQ(answers[1].count, 2);
}

// The listing hands the entries over as stored (UTF-8 bytes) and decodes
// them as the lookups do; the structural and integrity checks hold.
TEST(Utf8Lookup, ListingVerifyAndIntegrity) {
  built b(multi_script, utf8_options(2));
  std::vector<std::string> forms;
  fsa_entries *it = fsa_entries_open(b.get(), 0);
  ASSERT_NE(it, nullptr);
  const char *entry;
  size_t length;
  const fsa_record *r;
  while (fsa_entries_next(it, &entry, &length, &r) == fsa_entries_entry) {
    ASSERT_NE(r, nullptr) << entry;
    EXPECT_EQ(std::strlen(entry), length);
    forms.push_back(std::string(r->form) + " " + r->lemma + " " + r->tags);
  }
  fsa_entries_close(it);
  std::sort(forms.begin(), forms.end());
  std::vector<std::string> expected;
  for (const line &l : lines)
    expected.push_back(std::string(l.form) + " " + l.lemma + " " + l.third);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(forms, expected);

  std::vector<std::string> raw;
  fsa_for_each_entry(
      b.get(),
      [](void *context, const char *e, size_t) {
        static_cast<std::vector<std::string> *>(context)->push_back(e);
        return 0;
      },
      &raw);
  EXPECT_NE(std::find(raw.begin(), raw.end(), "Москвы:Cа:sg.gen"), raw.end());

  fsa_figures figures;
  EXPECT_EQ(fsa_inspect(b.get(), &figures), fsa_sound);
  EXPECT_EQ(figures.entries, std::size(lines));
  EXPECT_EQ(figures.version_minor, unsigned(vorla_minor_utf8));
  char what[200];
  EXPECT_EQ(fsa_check_integrity(b.get(), what, sizeof what),
            fsa_integrity_sound)
      << what;
}

// The compiler's own check (vorla build --verify) passes on every type.
TEST(Utf8Lookup, CompilerCheckPassesOnEveryType) {
  for (int type : all_types) {
    const vb::options o = utf8_options(type);
    vt::temp_file file(vb::build_in_memory(multi_script, "", "", o));
    const vb::verify_report report =
        vb::verify_in_memory(file.c_str(), multi_script, "", "", o);
    EXPECT_TRUE(report.ok())
        << type << ": " << (report.messages.empty() ? "" : report.messages[0]);
  }
}

} // namespace
