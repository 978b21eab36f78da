// Fuzz target: the input is a dictionary file.
//
// The file is loaded; the load status must be the one the header and the
// size call for. A loaded dictionary is checked (fsa_verify, fsa_inspect
// against the header), looked up with fixed queries and with words read off
// its own automaton in every flag value 0..255, through find() and the C
// iteration (fuzz_check.h says what each lookup must keep, and that the
// plain search, the folding index turned off, answers alike), guessed from as
// a guesser, and, when it is sound and small, listed to a null stream.
//
// Decision: a type byte outside the fourteen known types is mapped onto them
// before the file is written: the loader refuses any other type (status 12,
// tested on its own), which would end most inputs before their image.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "vorla.h"

namespace {

const unsigned char known_types[14] = {1, 2, 3, 4, 5, 6, 7, 129, 130, 131, 132, 133, 134, 135};
const size_t header_size = 20;

uint32_t le(const std::string& file, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | uint8_t(file[at + size_t(i)]);
  return v;
}

// The load status the manual's table gives for these bytes.
int expected_status(const std::string& file) {
  if (file.size() < header_size) return 4;
  if (file.compare(0, 4, "\\fsa") != 0) return 5;
  if (int8_t(file[9]) != 1) return 6;
  if (int8_t(file[4]) != 5) return 61;
  if (uint8_t(file[11]) == vorla_mark && uint8_t(file[10]) != vorla_kind_latin2 &&
      uint8_t(file[10]) != vorla_kind_utf8)
    return 13;
  const int goto_length = uint8_t(file[7]) & 0x0F;
  if (goto_length < 1 || goto_length > 8) return 8;
  if (file.size() - header_size < 2 * size_t(goto_length + 1)) return 9;
  const uint32_t results_size = le(file, 16, 4);
  if (results_size > UINT32_MAX - 204) return 10;
  if (results_size > vorla_max_results_size_cap) return 11;
  return 0;
}

// The image read straight from the input bytes, independent of the library:
// used to pick queries and to bound the listing.
struct image_view {
  const unsigned char* bytes;
  size_t size;
  size_t goto_length;

  // First arc of the node that arc leads to; 0 for none or outside.
  size_t target(size_t arc) const {
    if (arc + 1 >= size) return 0;
    if (bytes[arc + 1] & 4) return arc + 2 < size ? arc + 2 : 0;
    uint64_t v = 0;
    for (size_t i = goto_length; i-- > 0;) v = (v << 8) | (arc + 1 + i < size ? bytes[arc + 1 + i] : 0);
    v >>= 3;
    return v < size ? size_t(v) : 0;
  }
  size_t next_arc(size_t arc) const { return arc + goto_length + 1; }
  bool is_last(size_t arc) const { return arc + 1 >= size || (bytes[arc + 1] & 2); }
  size_t start() const { return goto_length + 1; }
};

// Up to `most` paths from the root that stop just before a ':' arc (word
// forms, and "word:label" for the label types), depth first, within a fixed
// number of arcs.
void collect_words(const image_view& img, size_t node, std::string& path, std::vector<std::string>& out,
                   size_t most, size_t& budget) {
  if (node == 0 || path.size() > 101) return;
  for (size_t arc = node; arc < img.size && budget > 0 && out.size() < most; arc = img.next_arc(arc)) {
    --budget;
    const unsigned char letter = img.bytes[arc];
    if (letter == ':' && !path.empty()) out.push_back(path);
    path.push_back(char(letter));
    collect_words(img, img.target(arc), path, out, most, budget);
    path.pop_back();
    if (img.is_last(arc)) break;
  }
}

// Arcs the listing visits, for a dictionary that fsa_verify found sound (no
// cycle, every arc inside): every arc once per path that reaches it. Counted
// per node and saturated at `cap`; also tells whether a letter is '\n'.
struct listing_cost {
  const image_view& img;
  unsigned long long cap;
  std::map<size_t, unsigned long long> below;  // arcs visited from a node down
  bool newline = false;

  unsigned long long of(size_t node) {
    if (node == 0) return 0;
    auto known = below.find(node);
    if (known != below.end()) return known->second;
    unsigned long long total = 0;
    for (size_t arc = node;; arc = img.next_arc(arc)) {
      if (img.bytes[arc] == '\n') newline = true;
      total += 1 + of(img.target(arc));
      if (total > cap) total = cap;
      if (img.is_last(arc)) break;
    }
    below[node] = total;
    return total;
  }
};

// A lookup's strings and records (lemma, tags), for comparing two objects.
std::vector<std::string> answers_of(fsa* dict, const std::string& query, unsigned char flags) {
  std::vector<char> buffer(fsa_buffer_size(dict));
  std::vector<std::string> out;
  const int n = fsa_find(dict, query.c_str(), buffer.data(), char(flags));
  for (const char* s = buffer.data(); out.size() < size_t(n); s += std::strlen(s) + 1) out.push_back(s);
  // Capped as the probe caps it: a crafted header can ask for gigabytes.
  std::vector<char> records(std::min<size_t>(fsa_records_buffer_size(dict), size_t(1) << 18));
  const fsa_record* r = nullptr;
  const int m = fsa_find_records(dict, query.c_str(), char(flags), records.data(), records.size(), &r, nullptr);
  for (int i = 0; i < m; ++i) out.push_back(std::string(r[i].lemma) + "\t" + r[i].tags);
  return out;
}

// Counts the bytes and lines the listing writes.
class output_counter : public std::streambuf {
 public:
  unsigned long long lines = 0, bytes = 0;

 protected:
  int overflow(int c) override {
    ++bytes;
    if (c == '\n') ++lines;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    bytes += static_cast<unsigned long long>(n);
    for (std::streamsize i = 0; i < n; ++i)
      if (s[i] == '\n') ++lines;
    return n;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (file.size() > 8 && !std::count(known_types, known_types + 14, uint8_t(file[8])))
    file[8] = char(known_types[uint8_t(file[8]) % 14]);

  const int expected = expected_status(file);
  fsa* dict;
  std::unique_ptr<fz::plain_twin> plain;
  {
    // The objects keep the image: the file goes at once, so an input that
    // fails later leaves no file behind.
    fz::temp_file dict_file(file);
    fz::quiet q;
    dict = fsa_new(dict_file.path());
    if (fsa_state(dict) == 0) plain.reset(new fz::plain_twin(dict, dict_file.path(), "(the input)"));
  }
  FZ_CHECK(fsa_state(dict) == expected, "status " + std::to_string(fsa_state(dict)) + " expected " +
                                            std::to_string(expected));
  if (expected != 0) {
    FZ_CHECK(fsa_buffer_size(dict) == 0, "");
    FZ_CHECK(fsa_verify(dict) == fsa_fault_not_loaded, "");
    output_counter out;
    {
      fz::quiet q;
      std::streambuf* old = std::cout.rdbuf(&out);
      dict->print_all();
      std::cout.rdbuf(old);
    }
    FZ_CHECK(out.bytes == 0, "a failed object lists something");
    fsa_delete(dict);
    return 0;
  }

  fz::probe probe(dict);
  const fsa_figures& fig = probe.figures();
  FZ_CHECK(fig.type == uint8_t(file[8]), "");
  FZ_CHECK(fig.goto_length == (uint8_t(file[7]) & 0x0F), "");
  FZ_CHECK(fig.max_results_size == le(file, 16, 4), "");
  FZ_CHECK(fig.image_bytes == file.size() - header_size, "");
  const int sound = fsa_verify(dict);
  FZ_CHECK(sound >= fsa_sound && sound <= fsa_fault_path_too_long, std::to_string(sound));
  if (sound == fsa_sound) FZ_CHECK(fig.longest_path <= max_word_length, "");

  // The metadata block: any bytes give one of the four answers and a line;
  // pairs only from a block whose structure holds, each a C string.
  char what[64];
  const int integrity = fsa_check_integrity(dict, what, sizeof what);
  FZ_CHECK(integrity >= fsa_integrity_sound && integrity <= fsa_integrity_truncated,
           std::to_string(integrity));
  FZ_CHECK(std::strlen(what) > 0 && std::strlen(what) < sizeof what, "");
  const size_t pairs = fsa_metadata_count(dict);
  FZ_CHECK(pairs == 0 || integrity == fsa_integrity_sound || integrity == fsa_integrity_damaged, "");
  for (size_t i = 0; i < pairs; ++i) {
    const char *key = nullptr, *value = nullptr;
    FZ_CHECK(fsa_metadata_pair(dict, i, &key, &value) == 1 && key && value, "");
    FZ_CHECK(std::strlen(key) + std::strlen(value) < file.size(), "");
  }

  const image_view img{reinterpret_cast<const unsigned char*>(file.data()) + header_size,
                       file.size() - header_size, size_t(fig.goto_length)};

  // Queries: fixed ones, then words read off the automaton, and a prefix
  // word glued to a stem word for the prefix route.
  std::vector<std::string> queries = {"", "a", "ko\xC4\x8Dka", "KO\xC4\x8CKA", "!", "^", ":", "123",
                                      "walks", "unwalks", std::string(120, 'a'), std::string(250, '7')};
  std::vector<std::string> words;
  std::string path;
  size_t budget = 4000;
  collect_words(img, img.target(img.start()), path, words, 5, budget);
  std::string prefix, stem;
  for (const std::string& w : words) {
    queries.push_back(fz::latin2_to_utf8(w));
    if (w[0] == '!' && prefix.empty()) prefix = w.substr(1);
    if (w[0] == '^' && stem.empty()) stem = w.substr(1);
  }
  if (!prefix.empty() || !stem.empty()) queries.push_back(fz::latin2_to_utf8(prefix + stem));

  std::sort(queries.begin(), queries.end());
  queries.erase(std::unique(queries.begin(), queries.end()), queries.end());

  // Header bytes 5 and 6 mean nothing: the file with both inverted loads,
  // checks and answers alike.
  {
    std::string twin_bytes = file;
    twin_bytes[5] = char(~twin_bytes[5]);
    twin_bytes[6] = char(~twin_bytes[6]);
    fsa* twin;
    {
      fz::temp_file twin_file(twin_bytes);
      fz::quiet q;
      twin = fsa_new(twin_file.path());
    }
    FZ_CHECK(fsa_state(twin) == 0, "bytes 5 and 6 changed the load status");
    char twin_what[64];
    FZ_CHECK(fsa_check_integrity(twin, twin_what, sizeof twin_what) == integrity,
             "bytes 5 and 6 changed the integrity check");
    for (const std::string& q : queries)
      for (unsigned char flags = 0; flags <= 4; ++flags)
        FZ_CHECK(answers_of(dict, q, flags) == answers_of(twin, q, flags),
                 "bytes 5 and 6 changed an answer, query=" + fz::hex(q));
    fsa_delete(twin);
  }
  // Each query runs in every flag value through find(); the C iteration
  // runs once per query, in a flag value that rotates over the five served.
  for (size_t i = 0; i < queries.size(); ++i) {
    std::vector<std::string> exact, as_written;
    for (unsigned flags = 0; flags < 256; ++flags) {
      std::vector<std::string> list =
          probe.lookup(queries[i].c_str(), static_cast<unsigned char>(flags), flags == i % 5);
      // Flags above 4 are refused before any search.
      if (flags <= 4) plain->check(queries[i].c_str(), static_cast<unsigned char>(flags));
      if (flags == 0) exact = list;
      if (flags == 4) as_written = list;
    }
    if (fz::no_capitals(queries[i].c_str()))
      FZ_CHECK(exact == as_written, "flags 0 and 4 differ, query=" + fz::hex(queries[i]));
  }

  // Every file can be handed to fsa_guess as a guesser: the guesses stay
  // inside their buffer (sentinels after it), their strings are inside it,
  // scores lie in (0, 1] and never rise. Words from the automaton are its
  // keys read backwards, so they also reach the candidates of real endings.
  {
    const int max_guesses = 4;
    const size_t size = fsa_guess_buffer_size(max_guesses);
    std::vector<unsigned char> buffer(size + 64, 0xA5);
    std::vector<std::string> guessed = queries;
    for (const std::string& w : words) {
      std::string reversed(w.rbegin(), w.rend());
      if (!reversed.empty() && reversed.back() >= '0' && reversed.back() <= '2') reversed.pop_back();
      guessed.push_back(fz::latin2_to_utf8(reversed));
    }
    for (const std::string& q : guessed) {
      for (size_t room : {size, size / 3, size_t(40)}) {
        const fsa_record* r = nullptr;
        int stopped = -1;
        int n = fsa_guess(dict, q.c_str(), max_guesses, buffer.data() + 1, room, &r, &stopped);
        FZ_CHECK(n >= 0 && n <= max_guesses, std::to_string(n));
        FZ_CHECK((n == 0) == (r == nullptr), "");
        FZ_CHECK(stopped >= 0 && stopped <= (fsa_stopped_full | fsa_stopped_arcs), "");
        const char* lo = reinterpret_cast<const char*>(buffer.data() + 1);
        const char* hi = lo + room;
        for (int i = 0; i < n; ++i) {
          FZ_CHECK(r[i].how == fsa_how_guess, "");
          FZ_CHECK(r[i].score > 0 && r[i].score <= 1, "");
          if (i > 0) FZ_CHECK(r[i].score <= r[i - 1].score, "guess scores rise, query=" + fz::hex(q));
          for (const char* text : {r[i].form, r[i].lemma, r[i].tags})
            FZ_CHECK(text >= lo && text + std::strlen(text) < hi, "a guess string outside its buffer");
        }
        for (size_t i = room + 1; i < buffer.size(); ++i)
          FZ_CHECK(buffer[i] == 0xA5, "fsa_guess wrote past its buffer, query=" + fz::hex(q));
        std::fill(buffer.begin(), buffer.end(), 0xA5);
      }
    }
  }

  // Decision: the listing runs only on a sound dictionary with at most
  // 10,000 entries whose walk visits at most 200,000 arcs. Its cost is its
  // output: a crafted DAG of a few hundred bytes holds 2^100 paths, which the
  // manual documents; that is no hang of the library.
  if (sound == fsa_sound && fig.entries <= 10000) {
    listing_cost cost{img, 200001, {}, false};
    if (cost.of(img.target(img.start())) <= 200000) {
      output_counter lines;
      {
        fz::quiet q;
        std::streambuf* old = std::cout.rdbuf(&lines);
        dict->print_all();
        std::cout.rdbuf(old);
      }
      if (!cost.newline)
        FZ_CHECK(lines.lines == fig.entries, "listing wrote " + std::to_string(lines.lines) + " lines, " +
                                                 std::to_string(fig.entries) + " entries");
    }
  }

  // The entry cursor on any loaded file, damaged ones too: each entry within
  // 100 letters, each record's strings readable, and the walk bounded by the
  // allowance it is given (at most 10,000 entries and 200 pauses here).
  {
    fsa_entries* it = fsa_entries_open(dict, 1000);
    FZ_CHECK(it != nullptr, "no cursor on a loaded object");
    const char* entry;
    size_t length;
    const fsa_record* rec;
    int entries = 0, pauses = 0;
    for (int got; entries < 10000 && pauses < 200 &&
                  (got = fsa_entries_next(it, &entry, &length, &rec)) != fsa_entries_end;) {
      if (got == fsa_entries_more) {
        ++pauses;
        continue;
      }
      ++entries;
      // (A damaged file's letter can be a NUL, which strlen would stop at.)
      FZ_CHECK(length >= 1 && length <= size_t(max_word_length) && entry[length] == 0,
               "entry of " + std::to_string(length) + " letters");
      if (rec) {
        size_t bytes = std::strlen(rec->form) + std::strlen(rec->lemma) + std::strlen(rec->tags);
        if (rec->label) bytes += std::strlen(rec->label);
        FZ_CHECK(bytes <= 8 * size_t(max_word_length), "record of " + std::to_string(bytes) + " bytes");
      }
    }
    fsa_entries_close(it);
  }

  fsa_delete(dict);
  return 0;
}
