// The metadata block: the compiler writes it, the library reads and checks
// it; the CRC-32C both use; files cut short, flipped bytes and lying fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../src/crc32c.h"
#include "compiler_testing.h"
#include "vorla_compiler.h"
#include "vorla_testing.h"

namespace vb = vorla_build;

namespace {

using pairs = std::vector<std::pair<std::string, std::string>>;

const char words[] =
    "kočka\tkočka\tN1\nkočky\tkočka\tN2\nkočky\tkočka\tN4\npes\tpes\tN1\npsa\tpes\tN2\n"
    "Žluťoučký\tžluťoučký\tA1\n";
const char* const forms[] = {"kočka", "kočky", "pes", "psa", "Žluťoučký", "žluťoučký", "kocka", "xyz"};

// SOURCE_DATE_EPOCH set for the test's length.
struct fixed_time {
  explicit fixed_time(const char* seconds) { setenv("SOURCE_DATE_EPOCH", seconds, 1); }
  ~fixed_time() { unsetenv("SOURCE_DATE_EPOCH"); }
};

std::string build(const pairs& user = {}, const std::string& kind = "analyser") {
  vb::options opt;
  opt.kind = kind;
  opt.metadata = user;
  return vb::build_in_memory(words, "", "", opt);
}

uint32_t le32(const std::string& b, size_t at) { return uint32_t(ct::little_endian(b, at, 4)); }
void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
size_t block_start(const std::string& file) { return file.size() - le32(file, file.size() - 4); }

// The file as another builder writes it: header without vorla's mark
// (version_minor 0), image.
std::string without_block(std::string file) {
  file.resize(block_start(file));
  file[10] = file[11] = 0;
  return file;
}

// Recomputes the block's own checksum after a test has changed the block.
void reseal(std::string& file) {
  const size_t start = block_start(file), crc_at = file.size() - 12;
  put32(file, crc_at, fsa_crc32c(0, file.data() + start, crc_at - start));
}

struct check {
  int state = -1;
  int integrity = -1;
  std::string what;
};

check check_of(const std::string& content) {
  vt::loaded d(content);
  check c;
  c.state = d->state;
  char what[256] = "unset";
  c.integrity = fsa_check_integrity(d.get(), what, sizeof what);
  c.what = what;
  if (c.state == 0)  // a refused file must still be safe to look up in
    for (const char* form : forms) vt::look(*d, form, 3);
  return c;
}

pairs pairs_of(const fsa* d) {
  pairs out;
  const size_t n = fsa_metadata_count(d);
  for (size_t i = 0; i < n; ++i) {
    const char *key = nullptr, *value = nullptr;
    EXPECT_EQ(fsa_metadata_pair(d, i, &key, &value), 1);
    out.emplace_back(key, value);
  }
  const char *key = "x", *value = "x";
  EXPECT_EQ(fsa_metadata_pair(d, n, &key, &value), 0);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(value, nullptr);
  return out;
}

// ------------------------------------------------------------------ CRC-32C
uint32_t bitwise_crc(const std::string& data) {
  uint32_t crc = ~0u;
  for (unsigned char b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = crc & 1 ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32c, KnownValuesAndChaining) {
  EXPECT_EQ(fsa_crc32c(0, "123456789", 9), 0xE3069283u);
  EXPECT_EQ(fsa_crc32c(0, "", 0), 0u);
  EXPECT_EQ(fsa_crc32c(0, std::string(32, '\0').data(), 32), 0x8A9136AAu);
  EXPECT_EQ(fsa_crc32c(0, std::string(32, '\xff').data(), 32), 0x62A8AB43u);
  EXPECT_EQ(fsa_crc32c(fsa_crc32c(0, "12345", 5), "6789", 4), 0xE3069283u);
}

// Both ways of computing it, at every alignment and across the length where
// the instruction's three streams begin, against the plain bitwise loop.
TEST(Crc32c, TablesAndInstructionAgreeWithTheBitwiseLoop) {
  std::mt19937 random(7);
  std::string data(200000, '\0');
  for (char& c : data) c = char(random());
  const size_t lengths[] = {0, 1, 7, 8, 9, 63, 4095, 12287, 12288, 12289, 12295, 24577, 99999, 199990};
  for (size_t length : lengths)
    for (size_t offset = 0; offset < 9; ++offset) {
      const std::string piece = data.substr(offset, length);
      const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
      const uint32_t expected = bitwise_crc(piece);
      EXPECT_EQ(~vorla_crc::crc_portable(~0u, p, length), expected) << length << " at " << offset;
      EXPECT_EQ(fsa_crc32c(0, data.data() + offset, length), expected) << length << " at " << offset;
#ifdef VORLA_CRC_SSE42
      if (__builtin_cpu_supports("sse4.2")) {
        EXPECT_EQ(~vorla_crc::crc_sse42(~0u, p, length), expected) << length << " at " << offset;
      }
#endif
    }
}

// ------------------------------------------------------------ round trip
TEST(MetadataBlock, EveryKeyComesBackInOrder) {
  fixed_time at("86400");
  const std::string awkward = "tab\there\nnew line\r\n\\ ěščřžýáíé Ł ✓ 𝄞";
  const pairs user = {{"language", "cs"},
                      {"licence", "CC-BY-SA-4.0"},
                      {"source", "https://example.org/cs"},
                      {"tagset", "positional"},
                      {"description", awkward},
                      {"klíč with spaces", ""}};
  for (const char* kind : {"analyser", "generator", "guesser"}) {
    SCOPED_TRACE(kind);
    vt::loaded d(build(user, kind));
    ASSERT_EQ(d->state, 0);
    char what[128];
    EXPECT_EQ(fsa_check_integrity(d.get(), what, sizeof what), fsa_integrity_sound) << what;
    EXPECT_STREQ(what, "checksum of header and image matches");
    pairs expected = {{"kind", kind},
                      {"entries", "6"},
                      {"created", "1970-01-02T00:00:00Z"},
                      {"builder", VORLA_VERSION}};
    // Analysers count their stored forms that are not one word of text.
    if (std::string(kind) == "analyser") expected.push_back({"multiword-forms", "0"});
    expected.insert(expected.end(), user.begin(), user.end());
    EXPECT_EQ(pairs_of(d.get()), expected);
    EXPECT_STREQ(fsa_metadata_value(d.get(), "description"), awkward.c_str());
    EXPECT_STREQ(fsa_metadata_value(d.get(), "klíč with spaces"), "");
    EXPECT_EQ(fsa_metadata_value(d.get(), "absent"), nullptr);
    EXPECT_EQ(fsa_metadata_value(d.get(), nullptr), nullptr);
  }
}

TEST(MetadataBlock, SameInputSameBytesUnderSourceDateEpoch) {
  fixed_time at("1700000000");
  EXPECT_EQ(build({{"language", "cs"}}), build({{"language", "cs"}}));
  EXPECT_NE(build().find("2023-11-14T22:13:20Z"), std::string::npos);
}

TEST(MetadataBlock, WhatIsCutToTheGivenSize) {
  vt::loaded d(build());
  char what[6] = "xxxxx";
  EXPECT_EQ(fsa_check_integrity(d.get(), what, sizeof what), fsa_integrity_sound);
  EXPECT_STREQ(what, "check");
  EXPECT_EQ(fsa_check_integrity(d.get(), nullptr, 0), fsa_integrity_sound);
  EXPECT_EQ(fsa_check_integrity(nullptr, what, sizeof what), fsa_integrity_not_loaded);
  EXPECT_EQ(fsa_metadata_count(nullptr), 0u);
}

// The block changes nothing the readers of the image see: every lookup in
// every mode, the listing and the structural check are the same with it
// and without it.
TEST(MetadataBlock, LookupsListingAndCheckSameWithoutIt) {
  const std::string with = build({{"language", "cs"}});
  const std::string without = without_block(with);
  vt::loaded a(with), b(without);
  ASSERT_EQ(a->state, 0);
  ASSERT_EQ(b->state, 0);
  for (const char* form : forms)
    for (int flags = 0; flags <= 4; ++flags)
      EXPECT_EQ(vt::results(*a, form, flags), vt::results(*b, form, flags)) << form << " " << flags;
  auto listing = [](fsa& d) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    d.print_all();
    testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(listing(*a), listing(*b));
  EXPECT_FALSE(listing(*a).empty());
  fsa_figures fa, fb;
  EXPECT_EQ(fsa_inspect(a.get(), &fa), fsa_sound);
  EXPECT_EQ(fsa_inspect(b.get(), &fb), fsa_sound);
  EXPECT_EQ(fa.entries, fb.entries);
  EXPECT_EQ(fa.nodes, fb.nodes);

  // And the file without it: absent, no pairs, not a fault.
  char what[64];
  EXPECT_EQ(fsa_check_integrity(b.get(), what, sizeof what), fsa_integrity_absent);
  EXPECT_STREQ(what, "no metadata block");
  EXPECT_EQ(fsa_metadata_count(b.get()), 0u);
}

// ------------------------------------------------------------- damage
TEST(MetadataBlock, CutShortAtEveryLengthIsRefused) {
  const std::string file = build({{"description", "a longer value, so that the block has room"}});
  for (size_t length = 0; length < file.size(); ++length) {
    check c = check_of(file.substr(0, length));
    if (c.state != 0) continue;  // too short to load at all
    EXPECT_EQ(c.integrity, fsa_integrity_truncated) << "cut at " << length << ": " << c.what;
  }
  EXPECT_EQ(check_of(file).integrity, fsa_integrity_sound);
}

// Every byte but header bytes 5 and 6, which mean nothing and which the
// checksum leaves out, so that other values there keep the file sound.
TEST(MetadataBlock, EveryFlippedByteIsRefused) {
  const std::string file = build({{"language", "cs"}});
  const size_t block = block_start(file);
  for (size_t at = 0; at < file.size(); ++at)
    for (unsigned char bit : {0x01, 0x80}) {
      std::string bad = file;
      bad[at] = char(bad[at] ^ bit);
      check c = check_of(bad);
      const char* where = at < 20 ? "header" : at < block ? "image" : "block";
      if (at == 5 || at == 6) {
        EXPECT_EQ(c.integrity, fsa_integrity_sound) << "byte " << at << ": " << c.what;
        continue;
      }
      EXPECT_TRUE(c.state != 0 || c.integrity == fsa_integrity_damaged ||
                  c.integrity == fsa_integrity_truncated)
          << where << " byte " << at << " ^ " << int(bit) << ": state " << c.state << ", "
          << c.what;
    }
}

struct lie {
  const char* name;
  void (*change)(std::string& file);
  const char* what;  // the start of the line that tells it
};

const lie lies[] = {
    {"LengthZero", [](std::string& f) { put32(f, f.size() - 4, 0); },
     "the metadata block's length field (0)"},
    {"LengthOneShort", [](std::string& f) { put32(f, f.size() - 4, le32(f, f.size() - 4) - 1); },
     "the metadata block's length field"},
    {"LengthOneLong", [](std::string& f) { put32(f, f.size() - 4, le32(f, f.size() - 4) + 1); },
     "the metadata block's length field"},
    {"LengthWholeFile", [](std::string& f) { put32(f, f.size() - 4, uint32_t(f.size())); },
     "the metadata block's length field"},
    {"LengthAllOnes", [](std::string& f) { put32(f, f.size() - 4, 0xFFFFFFFFu); },
     "the metadata block's length field (4294967295)"},
    {"EndMark", [](std::string& f) { f[f.size() - 8] = 'X'; }, "the metadata block's end mark"},
    {"MarkCleared", [](std::string& f) { f[10] = f[11] = 0; }, "the header does not announce"},
    {"ImageLengthResealed",
     [](std::string& f) {
       put32(f, block_start(f) + 12, le32(f, block_start(f) + 12) - 1);
       reseal(f);
     },
     "the metadata block gives the image"},
    {"VersionResealed",
     [](std::string& f) {
       put32(f, block_start(f) + 8, 2);
       reseal(f);
     },
     "metadata block version 2"},
    {"PairCountResealed",
     [](std::string& f) {
       put32(f, block_start(f) + 24, le32(f, block_start(f) + 24) + 1);
       reseal(f);
     },
     "the metadata block's pairs do not fit"},
    {"PairCountHugeResealed",
     [](std::string& f) {
       put32(f, block_start(f) + 24, 0xFFFFFFFFu);
       reseal(f);
     },
     "the metadata block's pairs do not fit"},
    {"KeyLengthRunsPastResealed",
     [](std::string& f) {
       put32(f, block_start(f) + 28, 0x7FFFFFFFu);
       reseal(f);
     },
     "the metadata block's pairs do not fit"},
    {"KeyWithoutNulResealed",
     [](std::string& f) {
       f[block_start(f) + 28 + 4 + 4] = 'x';  // the NUL after "kind"
       reseal(f);
     },
     "the metadata block's pairs do not fit"},
    {"ImageChecksum", [](std::string& f) { f[block_start(f) + 20] ^= 1; },
     "the metadata block's checksum"},
    {"ImageByteResealed",
     [](std::string& f) {
       f[21] ^= 0x40;
       reseal(f);
     },
     "the checksum of header and image does not match"},
};

void PrintTo(const lie& l, std::ostream* os) { *os << l.name; }

class LyingBlock : public testing::TestWithParam<lie> {};

TEST_P(LyingBlock, IsDamagedAndSaysWhat) {
  std::string file = build();
  GetParam().change(file);
  check c = check_of(file);
  ASSERT_EQ(c.state, 0);
  EXPECT_EQ(c.integrity, fsa_integrity_damaged) << c.what;
  EXPECT_EQ(c.what.rfind(GetParam().what, 0), 0u) << c.what;
  vt::loaded d(file);
  EXPECT_EQ(fsa_metadata_count(d.get()), c.what.rfind("the checksum of header", 0) == 0 ? 5u : 0u)
      << "pairs only from a block whose own structure and checksum hold";
}

INSTANTIATE_TEST_SUITE_P(Fields, LyingBlock, testing::ValuesIn(lies),
                         [](const testing::TestParamInfo<lie>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ bad pairs
TEST(MetadataBlock, CompilerRefusesBadPairs) {
  const pairs refused[] = {
      {{"", "x"}},
      {{"a=b", "x"}},
      {{"tab\tkey", "x"}},
      {{"line\nkey", "x"}},
      {{"kind", "generator"}},
      {{"entries", "3"}},
      {{"colon-in-lemma", "1"}},  // would change where lemmas end
      {{"multiword-forms", "0"}},
      {{"word-characters", "."}},  // only as checked characters (options::word_characters)
      {{"language", "cs"}, {"language", "sk"}},
      {{"description", std::string("nul\0inside", 10)}},
      {{"description", "\xC3("}},
      {{"\xFF", "x"}},
  };
  for (const pairs& p : refused) EXPECT_THROW(build(p), vb::build_error) << p.back().first;
  // A guesser reserves the same keys.
  for (const char* own : {"kind", "colon-in-lemma", "multiword-forms"}) {
    vb::guesser_options g;
    g.metadata = {{own, "1"}};
    EXPECT_THROW(vb::build_guesser_in_memory(words, g), vb::build_error) << own;
  }
  EXPECT_THROW(build({}, "analyzer"), vb::build_error);
  fixed_time bad("yesterday");
  EXPECT_THROW(build(), vb::build_error);
}

// An analyser's word characters go into the block after the compiler's
// other pairs; a value that no block can hold is refused before any work.
TEST(MetadataBlock, WordCharacters) {
  vb::options opt;
  opt.word_characters = ".-'\xC4\x85";
  vt::loaded d(vb::build_in_memory(words, "", "", opt));
  EXPECT_STREQ(fsa_metadata_value(d.get(), "word-characters"), ".-'\xC4\x85");
  vt::loaded without(build());
  EXPECT_EQ(fsa_metadata_value(without.get(), "word-characters"), nullptr);
  opt.word_characters = "\xC4(";
  EXPECT_THROW(vb::build_in_memory(words, "", "", opt), vb::build_error);
}

// Every kind refuses the keys the compiler writes itself, and the guesser
// records its creation time like the others.
TEST(MetadataBlock, EveryKindReservesTheSameKeys) {
  fixed_time at("86400");
  for (const char* own : {"kind", "entries", "created", "builder", "multiword-forms"}) {
    SCOPED_TRACE(own);
    for (const char* kind : {"analyser", "generator"}) EXPECT_THROW(build({{own, "x"}}, kind), vb::build_error);
    vb::guesser_options g;
    g.metadata = {{own, "x"}};
    EXPECT_THROW(vb::build_guesser_in_memory(words, g), vb::build_error);
  }
  vb::guesser_options g;
  g.metadata = {{"language", "cs"}};
  vt::loaded d(vb::build_guesser_in_memory(words, g));
  ASSERT_EQ(d->state, 0);
  EXPECT_EQ(pairs_of(d.get()), (pairs{{"kind", "guesser"},
                                      {"entries", fsa_metadata_value(d.get(), "entries")},
                                      {"created", "1970-01-02T00:00:00Z"},
                                      {"builder", VORLA_VERSION},
                                      {"language", "cs"}}));
}

// A block of n pairs "key<i>=v", sealed as the compiler would seal it.
std::string with_pairs(size_t n) {
  std::string file = without_block(build());
  pairs many;
  for (size_t i = 0; i < n; ++i) many.emplace_back("key" + std::to_string(i), "v");
  std::string block = "VORLA-MD";
  auto put = [&block](uint64_t v, int width) {
    for (int i = 0; i < width; ++i) block += char(v >> (8 * i));
  };
  file[10] = char(vorla_kind_latin2);  // the mark: a block ends this file
  file[11] = char(vorla_mark);
  put(1, 4);
  put(file.size() - 20, 8);
  put(fsa_crc32c(fsa_crc32c(0, file.data(), 5), file.data() + 7, file.size() - 7), 4);
  put(n, 4);
  for (const auto& p : many)
    for (const std::string* text : {&p.first, &p.second}) {
      put(text->size(), 4);
      block += *text + '\0';
    }
  put(fsa_crc32c(0, block.data(), block.size()), 4);
  block += "VMDE";
  put(block.size() + 4, 4);
  return file + block;
}

// A block is bounded in pairs and bytes; within the bounds every pair reads
// back and the last key is found. 100,000 well-formed pairs with sound
// checksums (about 1.5 MB) read as damaged instead of costing a pass per pair.
TEST(MetadataBlock, BlockSizeIsBounded) {
  {
    vt::loaded d(with_pairs(vorla_max_metadata_pairs));
    ASSERT_EQ(d->state, 0);
    EXPECT_EQ(fsa_check_integrity(d.get(), nullptr, 0), fsa_integrity_sound);
    EXPECT_EQ(fsa_metadata_count(d.get()), vorla_max_metadata_pairs);
    EXPECT_STREQ(fsa_metadata_value(d.get(), ("key" + std::to_string(vorla_max_metadata_pairs - 1)).c_str()), "v");
  }
  const check over_pairs = check_of(with_pairs(vorla_max_metadata_pairs + 1));
  EXPECT_EQ(over_pairs.integrity, fsa_integrity_damaged);
  EXPECT_EQ(over_pairs.what, "the metadata block holds 1025 pairs, above the 1024 a block may hold");
  const std::string huge = with_pairs(100000);
  const check over_bytes = check_of(huge);
  EXPECT_EQ(over_bytes.state, 0);
  EXPECT_EQ(over_bytes.integrity, fsa_integrity_damaged);
  EXPECT_EQ(over_bytes.what.rfind("the metadata block takes ", 0), 0u) << over_bytes.what;
  vt::loaded d(huge);
  EXPECT_EQ(fsa_metadata_count(d.get()), 0u);
  EXPECT_EQ(fsa_metadata_value(d.get(), "key99999"), nullptr);

  // The compiler refuses to write what the library would not read.
  pairs many;
  for (size_t i = 0; i < vorla_max_metadata_pairs; ++i) many.emplace_back("key" + std::to_string(i), "v");
  EXPECT_THROW(build(many), vb::build_error);  // its own pairs come first
  EXPECT_THROW(build({{"description", std::string(vorla_max_metadata_bytes, 'x')}}), vb::build_error);
}

TEST(MetadataBlock, PairsFromTextAndFiles) {
  std::string key, value;
  vb::parse_metadata_pair("description=a=b", key, value);
  EXPECT_EQ(key, "description");
  EXPECT_EQ(value, "a=b");
  EXPECT_THROW(vb::parse_metadata_pair("no equals sign", key, value), vb::build_error);

  ct::scratch_dir dir;
  const std::string path = dir.write(
      "meta.txt", "# comment\nlanguage=cs\r\n\ndescription=two\\nlines\\tand \\\\n, C:\\path\n");
  const pairs expected = {{"language", "cs"}, {"description", "two\nlines\tand \\n, C:\\path"}};
  EXPECT_EQ(vb::read_metadata_file(path), expected);
  const std::string bad = dir.write("bad.txt", "language=cs\nnot a pair\n");
  try {
    vb::read_metadata_file(bad);
    ADD_FAILURE() << "no error";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.line(), 2u);
    EXPECT_EQ(e.file(), bad);
  }
}

}  // namespace
