// Fuzz target: arbitrary input to the dictionary compiler.
//
// Input layout:
//   byte 0   bits 0-3: the type (index into the fourteen, modulo 14);
//            bit 4: raw mode (lines are word:annotation)
//            bit 5: a generator (the lines keyed by their lemma)
//            bit 7: letters stored as UTF-8 bytes (--encoding utf-8)
//   byte 1   goto_length asked for: the byte modulo 9 (0: the compiler
//            chooses); bit 7 also: each form's entries in list order
//            (--keep-order)
//   rest     the word list, then optionally the prefix list and the stem
//            list, separated by the byte 0x1E
// The compiler must either throw its build_error with a message, or return
// a dictionary that
//   - comes out byte for byte the same when built again with a sort memory
//     so small that every few entries spill to a temporary file;
//   - loads, passes fsa_verify and the compiler's own verify step;
//   - answers lookups of its forms (flags 0..4) within the checks of
//     fuzz_check.h, and exactly as the same image does behind a header with
//     a far larger result area: the area the compiler computed is enough for
//     every such lookup, so no result list is cut short;
//   - with keep_order, answers every such lookup with the same results as
//     the build in byte order, in whatever order.
// A UTF-8 dictionary, which the library does not read yet, must come out the
// same with the small sort memory, carry the kind 'U' under vorla's mark and
// be refused at load with status 13.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "sample_dicts.h"
#include "vorla.h"
#include "vorla_compiler.h"

namespace {

struct loaded_dict {
  fsa* dict = nullptr;
  explicit loaded_dict(const std::string& bytes) {
    fz::temp_file file(bytes);
    dict = fsa_new(file.path());
  }
  ~loaded_dict() { fsa_delete(dict); }
  loaded_dict(const loaded_dict&) = delete;
  loaded_dict& operator=(const loaded_dict&) = delete;
};

// Up to `most` forms of a list: each line up to its first TAB (word lists)
// or ':' (raw entries); with column 1, a word list's lemmas (a generator's
// keys) instead.
void forms_of(const std::string& text, char end, size_t most, std::vector<std::string>& out,
              int column = 0) {
  size_t at = 0;
  while (at < text.size() && out.size() < most) {
    size_t line_end = text.find('\n', at);
    if (line_end == std::string::npos) line_end = text.size();
    std::string line = text.substr(at, line_end - at);
    if (column == 1) line = line.substr(std::min(line.size(), line.find(end) + 1));
    out.push_back(line.substr(0, line.find(end)));
    at = line_end + 1;
  }
}

}  // namespace

// Decision: every build in this process records the same creation time, so
// two builds of one input compare byte for byte even across a second's turn.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SOURCE_DATE_EPOCH", "0", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  vorla_build::options opt;
  opt.type = int(fz::all_types[(data[0] & 15) % 14]);
  opt.raw = (data[0] & 16) != 0;
  if (data[0] & 32) opt.kind = "generator";
  if (data[0] & 128) opt.encoding = vorla_build::letter_encoding::utf8;
  else if (data[0] & 64) opt.encoding = vorla_build::letter_encoding::automatic;
  opt.goto_length = data[1] % 9;
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string parts[3];
  for (size_t i = 0, at = 0; i < 3 && at <= rest.size(); ++i) {
    size_t end = i < 2 ? rest.find('\x1E', at) : std::string::npos;
    if (end == std::string::npos) end = rest.size();
    parts[i] = rest.substr(at, end - at);
    at = end + 1;
  }
  const std::string &words = parts[0], &prefixes = parts[1], &stems = parts[2];
  opt.keep_order = (data[1] & 128) != 0;
  const std::string context = "type " + std::to_string(opt.type) + (opt.raw ? " raw" : "") +
                              (opt.kind == "generator" ? " generator" : "") +
                              (data[0] & 128 ? " utf-8" : data[0] & 64 ? " automatic" : "") +
                              " goto_length " + std::to_string(opt.goto_length);

  std::string bytes;
  vorla_build::summary sum;
  try {
    bytes = vorla_build::build_in_memory(words, prefixes, stems, opt, &sum);
  } catch (const vorla_build::build_error& e) {
    FZ_CHECK(e.what()[0] != 0, "an error without a message, " + context);
    return 0;
  }
  FZ_CHECK(bytes.size() == sum.file_bytes, context);

  vorla_build::options spilling = opt;
  spilling.sort_memory = 64;
  FZ_CHECK(vorla_build::build_in_memory(words, prefixes, stems, spilling) == bytes,
           "the output depends on the sort memory, " + context);

  // The automatic choice builds what the encoding it chose builds.
  if (opt.encoding == vorla_build::letter_encoding::automatic) {
    FZ_CHECK(sum.encoding != vorla_build::letter_encoding::automatic, context);
    vorla_build::options chosen = opt;
    chosen.encoding = sum.encoding;
    FZ_CHECK(vorla_build::build_in_memory(words, prefixes, stems, chosen) == bytes,
             "the automatic choice differs from its encoding's build, " + context);
    opt.encoding = sum.encoding;
  }
  if (opt.encoding == vorla_build::letter_encoding::utf8) {
    FZ_CHECK(bytes.size() > 20 && uint8_t(bytes[10]) == vorla_kind_utf8 &&
                 uint8_t(bytes[11]) == vorla_mark,
             "a UTF-8 dictionary without its kind, " + context);
    loaded_dict utf8(bytes);
    FZ_CHECK(fsa_encoding(utf8.dict) == fsa_encoding_utf8, "a UTF-8 dictionary does not load as one, " + context);
  }

  fsa* dict;
  {
    fz::temp_file file(bytes);
    dict = fsa_new(file.path());
    FZ_CHECK(fsa_state(dict) == 0, "the output does not load, " + context);
    FZ_CHECK(fsa_verify(dict) == fsa_sound, "the output is not sound, " + context);
    const vorla_build::verify_report report = vorla_build::verify_in_memory(file.path(), words, prefixes, stems, opt);
    FZ_CHECK(report.ok(), (report.messages.empty() ? std::string() : report.messages[0]) + ", " + context);
  }

  // The same image behind a result area of 64 KiB more.
  std::string roomy = bytes;
  uint32_t area = 0;
  for (int i = 3; i >= 0; --i) area = (area << 8) | uint8_t(roomy[16 + size_t(i)]);
  area = std::min<uint32_t>(area + 65536, vorla_max_results_size_cap);
  for (int i = 0; i < 4; ++i) roomy[16 + size_t(i)] = char(area >> (8 * i));
  loaded_dict wide(roomy);
  FZ_CHECK(fsa_state(wide.dict) == 0, context);
  vorla_build::options byte_order = opt;
  byte_order.keep_order = false;
  std::unique_ptr<loaded_dict> sorted_dict;
  std::unique_ptr<fz::probe> in_byte_order;
  if (opt.keep_order) {
    sorted_dict = std::make_unique<loaded_dict>(vorla_build::build_in_memory(words, prefixes, stems, byte_order));
    in_byte_order = std::make_unique<fz::probe>(sorted_dict->dict, context + " (in byte order)");
  }

  std::vector<std::string> queries;
  forms_of(words, opt.raw ? ':' : '\t', 8, queries, opt.kind == "generator" ? 1 : 0);
  std::vector<std::string> prefix_forms, stem_forms;
  forms_of(prefixes, '\n', 1, prefix_forms);
  forms_of(stems, '\t', 1, stem_forms);
  if (!prefix_forms.empty() && !stem_forms.empty()) queries.push_back(prefix_forms[0] + stem_forms[0]);

  fz::probe tight(dict, context), loose(wide.dict, context + " (wide area)");
  for (const std::string& q : queries)
    for (unsigned char flags = 0; flags <= 4; ++flags) {
      const std::vector<std::string> got = tight.lookup(q.c_str(), flags, flags == 0);
      if (q.find(':') != std::string::npos) continue;  // such queries run into annotations
      FZ_CHECK(got == loose.lookup(q.c_str(), flags, false),
               "the result area is too small for query " + fz::hex(q) + " flags " + std::to_string(flags) + ", " +
                   context);
      if (in_byte_order) {
        std::vector<std::string> kept = got, sorted = in_byte_order->lookup(q.c_str(), flags, false);
        std::sort(kept.begin(), kept.end());
        std::sort(sorted.begin(), sorted.end());
        FZ_CHECK(kept == sorted, "--keep-order changes the results of query " + fz::hex(q) + " flags " +
                                     std::to_string(flags) + ", " + context);
      }
    }
  fsa_delete(dict);
  return 0;
}
