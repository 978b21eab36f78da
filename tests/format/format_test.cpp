// Each fast format (fast.h, what the tool runs) against its plain twin
// (plain.h): the same bytes for every format on a table of tricky answers,
// each laid out as fsa_find_records lays one out, at every alignment, with
// several kinds of byte behind the strings, packed and measured.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format/format.h"
#include "format/plain.h"

namespace {

using vorla_format::answer_format;
using vorla_format::word_answer;

struct record_case {
  std::string form, lemma, tags;
  const char* label = nullptr;  // nullptr when none
  const char* prefix = nullptr;
  const char* stem = nullptr;
  int how = fsa_how_as_written;
  double score = 1;
};

struct answer_case {
  const char* what;
  std::string word;
  std::vector<record_case> records;
  std::vector<std::string> results;  // the string results (text, json)
};

// An answer in memory as the lookup leaves it: the records' strings back
// to back from `offset` bytes into their buffer (form, lemma, tags, label,
// prefix, stem), the string results likewise, and 16 bytes of filler
// behind each (which a copy must not let through).
struct laid_out {
  std::string record_bytes, result_bytes, word_bytes;
  std::vector<fsa_record> records;
  word_answer answer;

  laid_out(const answer_case& shape, size_t offset, char filler) {
    std::vector<size_t> at;
    record_bytes.assign(offset, filler);
    for (const record_case& r : shape.records)
      for (const char* s : {r.form.c_str(), r.lemma.c_str(), r.tags.c_str(), r.label, r.prefix, r.stem}) {
        at.push_back(s ? record_bytes.size() : std::string::npos);
        if (s) record_bytes.append(s).push_back('\0');
      }
    record_bytes.append(16, filler);
    const auto string_at = [&](size_t k) {
      return at[k] == std::string::npos ? nullptr : record_bytes.data() + at[k];
    };
    for (size_t i = 0; i < shape.records.size(); ++i)
      records.push_back({string_at(6 * i), string_at(6 * i + 1), string_at(6 * i + 2), string_at(6 * i + 3),
                         string_at(6 * i + 4), string_at(6 * i + 5), shape.records[i].how, shape.records[i].score});
    result_bytes.assign(offset, filler);
    for (const std::string& r : shape.results) result_bytes.append(r).push_back('\0');
    const size_t results_size = result_bytes.size() - offset;
    result_bytes.append(16, filler);
    word_bytes.assign(offset, filler);
    word_bytes += shape.word;
    word_bytes.append(16, filler);

    answer.word = std::string_view(word_bytes.data() + offset, shape.word.size());
    answer.strings = result_bytes.data() + offset;
    answer.string_count = int(shape.results.size());
    answer.strings_size = results_size;
    answer.records = records.data();
    answer.record_count = int(records.size());
    answer.records_packed = true;
  }
};

record_case plain_record(std::string form, std::string lemma, std::string tags, int how = fsa_how_as_written) {
  record_case r;
  r.form = std::move(form);
  r.lemma = std::move(lemma);
  r.tags = std::move(tags);
  r.how = how;
  return r;
}

std::vector<answer_case> tricky_answers() {
  const std::string zena = "\xC5\xBE" "ena", zeny = "\xC5\xBE" "eny";
  record_case label = plain_record("hrad", "hrad", "");
  label.label = "LBL";
  record_case label_and_tags = plain_record("hrad", "hrad", "NNIS1");
  label_and_tags.label = "X";
  record_case prefix_route = plain_record("nejlep" "\xC5\xA1\xC3\xAD", "dobr\xC3\xBD", "AAFS1", fsa_how_prefix);
  prefix_route.prefix = "nej";
  prefix_route.stem = "lep" "\xC5\xA1\xC3\xAD";
  std::vector<answer_case> answers = {
      {"not found", "hrad", {}, {}},
      {"not found, reserved and quoted bytes", "a^b$c/\"d\\e*", {}, {}},
      {"an empty word", "", {}, {}},
      {"one analysis", zeny, {plain_record(zeny, zena, "k1gFnPc1")}, {zena + ":k1gFnPc1"}},
      {"one lemma, three tags, each how",
       "Zeny",
       {plain_record(zeny, zena, "k1gFnPc1", fsa_how_case), plain_record(zeny, zena, "k1gFnPc4", fsa_how_accents),
        plain_record("zeny", "zena", "k1gFnPc5", fsa_how_as_written)},
       {zena + ":k1gFnPc1", zena + ":k1gFnPc4", "zena:k1gFnPc5"}},
      {"a how no format knows", "a", {plain_record("a", "b", "c", 5), plain_record("a", "b", "d", -1)}, {}},
      {"no lemma: the form stands there", "a", {plain_record("a", "", "x"), plain_record("a", "", "")}, {"a"}},
      {"no tags", "a", {plain_record("a", "b", "")}, {"b"}},
      {"':' in the lemma", "a", {plain_record("a", "b:c", "d:e")}, {"b:c:d:e"}},
      {"tags in brackets", "a",
       {plain_record("a", "b", "<n><sg>"), plain_record("a", "b", "<>"), plain_record("a", "b", "<n"),
        plain_record("a", "b", "n>"), plain_record("a", "b", "<n><")},
       {}},
      {"tags that only look bracketed", "a",
       {plain_record("a", "b", "<a<b>>"), plain_record("a", "b", "<a>x<b>"), plain_record("a", "b", "<a/b>"),
        plain_record("a", "b", "<pr>+on<prn><p3>"), plain_record("a", "b", "<a>+"), plain_record("a", "b", "<a><>")},
       {}},
      {"a multiword's invariable part", "take out",
       {plain_record("take out", "take out", "<vblex># out"), plain_record("take out", "take out", "<vblex># out+it<prn>"),
        plain_record("take out", "take", "<vblex># out"), plain_record("take out", "a/b out", "<n># out")},
       {}},
      {"apertium's reserved bytes", "w^rd",
       {plain_record("w", "^$/<>@\\[]{}*", "x*y"), plain_record("w", "b/c", "x^y", fsa_how_prefix)},
       {}},
      {"JSON's escapes and controls", "q\"\\",
       {plain_record("a\"b", "c\\d", "e\nf\tg\x01h\x1F\x7F")},
       {"a\"b\\c\n", "\t\x01"}},
      {"bytes that are not UTF-8 (raw tags)", "a",
       {plain_record("a", "b", "\xFF\xC5"), plain_record("a", "b\xC5", "\xE2\x82"), plain_record("a", "\xC0\x80", "x")},
       {"b:\xFF\xC5"}},
      {"three- and four-byte characters", "\xE2\x82\xAC",
       {plain_record("\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x82\xAC\xE2\x82\xAC")},
       {"\xF0\x9F\x98\x80"}},
      {"empty results among others", "a", {}, {"", "b", ""}},
      {"a label stands for missing tags", "hrad", {label, label_and_tags}, {"LBL:hrad:", "X:hrad:NNIS1"}},
      {"the prefix route", prefix_route.form,
       {plain_record("a", "b", "c"), prefix_route, plain_record("a", "d", "e")},
       {}},
  };
  // Guesses: records only, measured, with their scores.
  answer_case guesses{"guesses", "kocourovi", {}, {}};
  for (double score : {1.0, 0.5, 0.123456, 1e-7}) {
    record_case g = plain_record("kocourovi", "kocour", "k1gMnSc3", fsa_how_guess);
    g.score = score;
    guesses.records.push_back(g);
  }
  answers.push_back(guesses);
  // Lengths on both sides of the 16-byte steps, in every field.
  for (size_t n : {1, 7, 8, 15, 16, 17, 31, 32, 33, 48, 100}) {
    const std::string s(n, 'l');
    const std::string escaped = std::string(n - 1, 'e') + "/";  // the escape in the last byte
    const std::string letters = std::string(n, 'a') + "\xC5\xBE";  // a letter across the boundary
    answers.push_back({"long strings", std::string(n, 'w'),
                       {plain_record(s, s, s), plain_record("a", s, "t"), plain_record(s, "b", s),
                        plain_record(s, escaped, escaped), plain_record(letters, letters, letters)},
                       {s + ":" + s, escaped, letters}});
    answers.push_back({"lemma and tags near 16 bytes together", "w",
                       {plain_record("w", std::string(n, 'l'), "t"), plain_record("w", "l", std::string(n, 't')),
                        plain_record("w", std::string(n, 'l'), "<" + std::string(n, 't') + ">")},
                       {}});
  }
  return answers;
}

const answer_format all_formats[] = {answer_format::text,  answer_format::tsv,      answer_format::json,
                                     answer_format::lemma, answer_format::apertium, answer_format::cg};

std::string fast_bytes(answer_format how, const word_answer& a) {
  vorla_format::text_buffer out;
  out.append("before|");  // the formats append
  vorla_format::format_word(out, how, a);
  return std::string(out.data(), out.size());
}

std::string plain_bytes(answer_format how, const word_answer& a) {
  std::string out = "before|";
  vorla_format::plain::answer(out, how, a);
  return out;
}

TEST(Formats, FastAndPlainWriteTheSameBytes) {
  for (const answer_case& shape : tricky_answers())
    for (size_t offset = 0; offset < 16; ++offset)
      for (char filler : {'\0', '<', '\t', 'z', '"', '\xC5'}) {
        laid_out laid(shape, offset, filler);
        for (const bool packed : {true, false})
          for (const bool placed : {false, true})
            for (const answer_format how : all_formats) {
              word_answer a = laid.answer;
              // Guesses are never packed: the tool measures them.
              a.records_packed = packed && (shape.records.empty() || shape.records[0].how != fsa_how_guess);
              a.placed = placed;
              a.line = 12345678901ULL;
              a.start = 9;
              a.end = 100;
              ASSERT_EQ(fast_bytes(how, a), plain_bytes(how, a))
                  << shape.what << ", format " << int(how) << ", offset " << offset << ", filler " << int(filler)
                  << (packed ? ", packed" : "") << (placed ? ", placed" : "");
            }
      }
}

// The same on random answers from the bytes that matter to some format.
TEST(Formats, FastAndPlainAgreeOnRandomAnswers) {
  std::mt19937 random(31);
  const std::string alphabet = std::string("ab<>^$/@\\[]{}*\"\n\t\x01 :") + "\xC5\xBE\xFF\xE2\x82\xAC";
  const auto random_string = [&]() {
    std::string s;
    const size_t length = random() % 3 ? random() % 20 : random() % 50;
    while (s.size() < length) {
      const unsigned pick = random() % 8;
      if (pick < 3) s += char('a' + random() % 26);
      else if (pick < 4) s += "\xC5\xBE";
      else if (pick < 5) s += "><";
      else s += alphabet[random() % alphabet.size()];
    }
    return s;
  };
  std::vector<std::string> kept;  // label, prefix and stem strings outlive the records
  kept.reserve(1 << 16);
  for (int round = 0; round < 5000; ++round) {
    answer_case shape{"random", random_string(), {}, {}};
    const bool guesses = random() % 8 == 0;
    for (unsigned n = unsigned(random() % 5); n > 0; --n) {
      record_case r = plain_record(random_string(), random_string(), random_string());
      if (random() % 2) r.tags = "<" + r.tags + ">";
      r.how = guesses ? fsa_how_guess : int(random() % 7) - 1;
      r.score = double(random() % 1000) / 999;
      const auto maybe = [&]() -> const char* {
        if (random() % 4) return nullptr;
        kept.push_back(random_string());
        return kept.back().c_str();
      };
      r.label = maybe();
      r.prefix = maybe();
      r.stem = r.prefix ? maybe() : nullptr;
      shape.records.push_back(r);
    }
    if (!guesses)
      for (unsigned n = unsigned(random() % 4); n > 0; --n) shape.results.push_back(random_string());
    const char fillers[] = {'\0', '<', '"', '\xC5', 'z'};
    laid_out laid(shape, random() % 16, fillers[random() % sizeof fillers]);
    word_answer a = laid.answer;
    a.records_packed = !guesses && random() % 2;
    a.placed = random() % 2;
    a.line = random();
    a.start = random() % 1000;
    a.end = a.start + random() % 100;
    for (const answer_format how : all_formats)
      ASSERT_EQ(fast_bytes(how, a), plain_bytes(how, a)) << "round " << round << ", format " << int(how);
    kept.clear();
  }
}

// The plain formats are what the fast ones are checked against, so they
// are pinned here on one answer each.
TEST(Formats, PlainOnesWriteWhatTheToolShows) {
  record_case r = plain_record("zeny", "zena", "<n><sg>", fsa_how_case);
  const answer_case shape{"", "Zeny", {r, plain_record("zeny", "", "x/y")}, {"zena:<n><sg>", "zeny:x/y"}};
  laid_out laid(shape, 0, '\0');
  word_answer& a = laid.answer;
  const struct {
    answer_format how;
    std::string expected;
  } cases[] = {
      {answer_format::text, "Zeny\tzena:<n><sg>\nZeny\tzeny:x/y\n\n"},
      {answer_format::tsv, "Zeny\tzena\t<n><sg>\tzeny\tcase\nZeny\tzeny\tx/y\tzeny\tas-written\n"},
      {answer_format::lemma, "Zeny\tzena\tzeny\n"},
      {answer_format::json,
       "{\"word\": \"Zeny\", \"results\": [\"zena:<n><sg>\", \"zeny:x/y\"], \"analyses\": ["
       "{\"form\": \"zeny\", \"lemma\": \"zena\", \"tags\": \"<n><sg>\", \"how\": \"case\"}, "
       "{\"form\": \"zeny\", \"lemma\": \"\", \"tags\": \"x/y\", \"how\": \"as-written\"}]}\n"},
      {answer_format::apertium, "^Zeny/zena<n><sg>/zeny<x\\/y>$"},
      {answer_format::cg, "\"<Zeny>\"\n\t\"zena\" n sg\n\t\"zeny\" x/y\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    vorla_format::plain::answer(out, c.how, a);
    EXPECT_EQ(out, c.expected) << int(c.how);
  }
}

// A multiword's invariable part, kept in the tags and at the lemma's end,
// goes where the stream has it; cg reads the tags without it.
TEST(Formats, InvariablePartOfAMultiword) {
  const answer_case shape{"", "takes",
                         {plain_record("takes", "take out", "<vblex><pl># out"),
                          plain_record("takes", "take out", "<vblex># out+it<prn>"),
                          plain_record("takes", "take", "<vblex># out")},
                         {}};
  laid_out laid(shape, 0, '\0');
  std::string out;
  vorla_format::plain::answer(out, answer_format::apertium, laid.answer);
  EXPECT_EQ(out, "^takes/take<vblex><pl># out/take<vblex># out+it<prn>/take<\\<vblex\\># out>$");
  // (cg's joined analyses are a case of their own.)
  const answer_case single{"", "takes",
                           {plain_record("takes", "take out", "<vblex><pl># out"),
                            plain_record("takes", "take", "<vblex># out")},
                           {}};
  laid_out laid_single(single, 0, '\0');
  out.clear();
  vorla_format::plain::answer(out, answer_format::cg, laid_single.answer);
  EXPECT_EQ(out, "\"<takes>\"\n\t\"take# out\" vblex pl\n\t\"take\" <vblex># out\n");
}

// cg writes a joined analysis as a reading with sub-readings, the last
// part on top, and a multiword's invariable part in the first part's
// lemma, as cg-conv reads the apertium stream; the fast twin the same.
TEST(Formats, CgSubReadings) {
  const struct {
    const char* lemma;
    const char* tags;
    const char* expected;
  } cases[] = {
      {"w", "<pr>+on<prn><p3>", "\t\"on\" prn p3\n\t\t\"w\" pr\n"},
      {"a", "<x>+c<y>+d<z><w>", "\t\"d\" z w\n\t\t\"c\" y\n\t\t\t\"a\" x\n"},
      {"take out", "<vblex># out+it<prn>", "\t\"it\" prn\n\t\t\"take# out\" vblex\n"},
      {"jestem w stanie", "<vblex># w stanie", "\t\"jestem# w stanie\" vblex\n"},
      {"do", "<pr>+", "\t\"do\" <pr>+\n"},  // no tag sequence: as it stands
      {"x", "Z21+M3", "\t\"x\" Z21+M3\n"},  // rule names joined by '+'
  };
  for (const auto& c : cases) {
    const answer_case shape{"", "w", {plain_record("w", c.lemma, c.tags)}, {}};
    laid_out laid(shape, 0, '\0');
    std::string out;
    vorla_format::plain::answer(out, answer_format::cg, laid.answer);
    EXPECT_EQ(out, std::string("\"<w>\"\n") + c.expected) << c.tags;
    vorla_format::text_buffer fast;
    vorla_format::format_word(fast, answer_format::cg, laid.answer);
    EXPECT_EQ(std::string(fast.data(), fast.size()), out) << c.tags;
  }
}

// The stream takes tags as they stand only when they are a sequence of
// well-formed tags (with "+lemma" joins); anything else is escaped whole.
TEST(Formats, ApertiumEscapesWhatIsNoTagSequence) {
  const struct {
    const char* tags;
    const char* expected;
  } cases[] = {
      {"<n><sg>", "^a/b<n><sg>$"},
      {"<pr>+on<prn><p3>", "^a/b<pr>+on<prn><p3>$"},
      {"<a<b>>", "^a/b<\\<a\\<b\\>\\>>$"},
      {"<a>x<b>", "^a/b<\\<a\\>x\\<b\\>>$"},
      {"<>", "^a/b<\\<\\>>$"},
      {"<a/b>", "^a/b<\\<a\\/b\\>>$"},
      {"<a>+", "^a/b<\\<a\\>+>$"},
      {"<a>+b", "^a/b<\\<a\\>+b>$"},
      {"n", "^a/b<n>$"},
  };
  for (const auto& c : cases) {
    const answer_case shape{"", "a", {plain_record("a", "b", c.tags)}, {}};
    laid_out laid(shape, 0, '\0');
    std::string out;
    vorla_format::plain::answer(out, answer_format::apertium, laid.answer);
    EXPECT_EQ(out, c.expected) << c.tags;
  }
}

}  // namespace

// cg makes a cohort of each run of one repeated sign between words, so that
// a window ends at "<.>" behind a bracket and no reading looks like a word
// form ("<++>"), which vislcg3 refuses as a base form.
TEST(Formats, CgCohortsOfTheTextBetweenWords) {
  const struct {
    const char* text;
    const char* cohorts;  // the cohorts' words, each in <>
  } cases[] = {
      {").", "<)><.>"},
      {" ... ", "<...>"},
      {"<++>", "<<><++><>>"},
      {"\xE2\x80\x9C!!", "<\xE2\x80\x9C><!!>"},  // a sign of three bytes, then a run
      {" \t\xC2\xA0 ", ""},                         // white space, no-break space
  };
  for (const auto& c : cases) {
    vorla_format::text_buffer out;
    vorla_format::format_other(out, answer_format::cg, c.text);
    std::string cohorts, text(out.data(), out.size()), line;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      line = text.substr(at, end - at);
      if (line[0] == '\t') {
        // No base form that reads as a word form "<...>".
        const std::string base = line.substr(2, line.size() - 2 - std::strlen("\" PUNCT"));
        EXPECT_FALSE(base.size() > 2 && base.front() == '<' && base.back() == '>') << c.text;
      } else {
        cohorts += line.substr(1, line.size() - 2);  // "<x>" without its quotes
      }
    }
    EXPECT_EQ(cohorts, c.cohorts) << c.text;
  }
}
