// sample_dicts.h: small hand-laid dictionaries of every type, for the
// fuzz_query harness and the seed corpora.
//
// The entries are Latin-2 strings "form:annotation" written out per layout
// family, with capitals, accented letters, raw tag bytes, a prefix branch
// ('!') and a stem branch ('^') whose entries decode against the whole word
// "nejlepší" (prefix "nej"), and one form of 90 letters. They are laid out with the
// test suite's byte writer (tests/support/dict_bytes.h).
#ifndef VORLA_FUZZ_SAMPLE_DICTS_H
#define VORLA_FUZZ_SAMPLE_DICTS_H

#include <string>
#include <vector>

#include "dict_bytes.h"

namespace fz {

const unsigned all_types[14] = {1, 2, 3, 4, 5, 6, 7, 129, 130, 131, 132, 133, 134, 135};

// Latin-2: c-caron 0xE8, C-caron 0xC8, s-caron 0xB9, i-acute 0xED,
// a-acute 0xE1, y-acute 0xFD, z-caron 0xBE.
inline std::vector<vt::bytes> sample_entries(unsigned type) {
  const std::string long_form(90, 'x');
  switch (type) {
    case 3:
      // form:label:cut ending
      return {"ko\xE8ky:subst:Ba", "Ko\xE8ka:propn:A", "walks:verb:Bed", "walks:noun:Bk", "\xE8" "aj:subst:A",
              "KO\xC8KA:abbr:A", "!nej:", "^lep\xB9\xED:adj:Idobr\xFD", long_form + ":x:Dyz", "a::A"};
    case 129:
    case 134:
      // form:removed cut ending[:tags]
      return {"unwalks:CBed:past", "ko\xE8ky:ABa:subst:pl", "Ko\xE8ka:AA:propn", "\xE8" "aj:AA:p\xE1" "d",
              "KO\xC8KA:AA:abbr", "!nej:", "^lep\xB9\xED:DA:adj", long_form + ":AD:x", "a:AB", "walks:FA"};
    case 130:
      // form:anything
      return {"ko\xE8ky:X", "ko\xE8ky:Y", "Ko\xE8ka:Z", "walks:", "!nej:", "^lep\xB9\xED:A", long_form + ":A"};
    case 131:
      // form:label:prefix-length prefix cut ending
      return {"walks:verb:CreBed", "ko\xE8ky:subst:ABa", "Ko\xE8ka:propn:AA", "\xE8" "aj:subst:Cn\xE1" "A",
              "!nej:", "^lep\xB9\xED:adj:AIdobr\xFD", long_form + ":x:AD", "a::AA"};
    case 132:
    case 133:
      // form:prefix-length prefix cut ending[:tags]
      return {"walks:CreBed:past", "ko\xE8ky:ABa:subst:pl", "Ko\xE8ka:AA:propn", "\xE8" "aj:Cn\xE1" "A:p\xE1" "d",
              "KO\xC8KA:AA:abbr", "!nej:", "^lep\xB9\xED:AIdobr\xFD:adj", long_form + ":AD:x"};
    case 135:
      // form:prefix-length prefix removed cut ending[:tags]
      return {"unwalks:CreCBed:past", "ko\xE8ky:AABa:subst", "Ko\xE8ka:AAA:propn", "\xE8" "aj:Cn\xE1" "AA",
              "!nej:", "^lep\xB9\xED:ADA:adj", long_form + ":AAD:x", "a:AAB"};
    default:
      // 1, 2, 4, 5, 6, 7: form:cut ending[:tags]
      return {"ko\xE8ky:Ba:subst:pl", "ko\xE8ka:A:subst:sg", "Ko\xE8ka:A:propn", "KO\xC8KA:A:abbr",
              "\xE8" "aj:A:p\xE1" "d", "walks:Bed:past", "go:Cwent:verb", "!nej:", "^lep\xB9\xED:Idobr\xFD:adj",
              "12a:A:num", long_form + ":D:x", "a:A:"};
  }
}

// The sample dictionary of a type, laid out with goto_length `width` (next
// node arcs where they fit when `next_node`) and a result area of
// `results_size` bytes.
inline vt::bytes sample_dictionary(unsigned type, int width = 3, bool next_node = false,
                                   uint32_t results_size = 1000) {
  vt::layout opt;
  opt.goto_length = width;
  opt.next_node = next_node;
  vt::header h;
  h.max_results_size = results_size;
  return vt::trie_file(sample_entries(type), type, opt, h);
}

}  // namespace fz

#endif  // VORLA_FUZZ_SAMPLE_DICTS_H
