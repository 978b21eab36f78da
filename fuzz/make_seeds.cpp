// make_seeds: writes the seed corpora of the fuzz targets into a directory
// (one subdirectory per target). The committed fuzz/corpus/ is its output:
//   make_seeds fuzz/corpus
// Seeds of fuzz_dictionary: the sample dictionary of every type in several
// layouts, and damaged files (truncated, flipped bytes, targets past the end,
// cycles, a DAG of 2^60 paths, next-node arcs at the end, bad headers).
// Seeds of fuzz_query: a flag byte and a query. Seeds of fuzz_compiler:
// word lists, raw entries and faulty lists (see compiler_seeds).
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "sample_dicts.h"
#include "vorla.h"

namespace {

std::string out_dir;

void put(const std::string& target, const std::string& name, const vt::bytes& content) {
  const std::string dir = out_dir + "/" + target;
  mkdir(out_dir.c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  std::ofstream f(dir + "/" + name, std::ios::binary | std::ios::trunc);
  f.write(content.data(), std::streamsize(content.size()));
}

void dictionary_seeds() {
  const std::string t = "fuzz_dictionary";
  for (unsigned type : fz::all_types) put(t, "type" + std::to_string(type), fz::sample_dictionary(type));
  put(t, "type2-width2-nextnode", fz::sample_dictionary(2, 2, true));
  put(t, "type131-width2-nextnode", fz::sample_dictionary(131, 2, true));
  put(t, "type135-width8", fz::sample_dictionary(135, 8));
  put(t, "type1-width4-nextnode", fz::sample_dictionary(1, 4, true));
  put(t, "type2-area12", fz::sample_dictionary(2, 3, false, 12));
  put(t, "type134-area0", fz::sample_dictionary(134, 3, false, 0));
  {
    vt::layout opt;
    opt.goto_length = 1;
    put(t, "type2-width1", vt::trie_file({"a:A", "b:A"}, 2, opt));
    opt.start_next_node = true;
    put(t, "type2-width1-start-nextnode", vt::trie_file({"a:A"}, 2, opt));
  }
  {
    vt::graph empty;
    empty.add_node();
    put(t, "empty-automaton", vt::dictionary(vt::header(), vt::lay_out(empty, vt::layout())));
  }

  // Damaged copies of the type 2 sample.
  const vt::bytes good = fz::sample_dictionary(2);
  put(t, "truncated-header", good.substr(0, 19));
  put(t, "truncated-start-arc", good.substr(0, 20 + 6));
  put(t, "truncated-half", good.substr(0, good.size() / 2));
  for (size_t at : {size_t(28), size_t(41), good.size() / 3, good.size() - 2}) {
    vt::bytes flipped = good;
    flipped[at] = char(flipped[at] ^ 0xFF);
    put(t, "flipped-" + std::to_string(at), flipped);
  }
  {
    vt::bytes past = good;
    // The root's first arc (right behind the start arc) aims far past the end.
    const size_t arc = 20 + 4 + 4;
    vt::bytes field;
    vt::put_le(field, (uint64_t(0xFFFFF) << 3) | 2, 3);
    past.replace(arc + 1, 3, field);
    put(t, "target-past-end", past);
  }
  {
    vt::header h;
    vt::bytes bad = good;
    bad[0] = 'x';
    put(t, "bad-magic", bad);
    bad = good;
    bad[9] = 2;
    put(t, "bad-format", bad);
    bad = good;
    bad[4] = 4;
    put(t, "bad-version", bad);
    bad = good;
    bad[7] = 9;
    put(t, "goto-length-9", bad);
    bad = good;
    bad[7] = 0x10;
    put(t, "goto-length-0", bad);
    h.max_results_size = vorla_max_results_size_cap + 1;
    put(t, "results-size-over-cap", vt::dictionary(h, good.substr(20)));
    h.max_results_size = 0xFFFFFFFFu;
    put(t, "results-size-wraps", vt::dictionary(h, good.substr(20)));
  }

  // Header bytes 5 and 6 as other builders write them ('_' and '+'), and
  // all ones, in types whose tags are copied raw from the lemma's end, with
  // tails holding several ':' and Latin-2 bytes; with and without a block,
  // with the block's colon-in-lemma pair, cut inside the block (vorla's
  // mark kept), and vorla's mark with a kind no reader knows yet.
  {
    const std::vector<vt::bytes> colons = {"ivgs:A\xB9:\xBB" "5:\xBCx", "walks:Bed:\xE9" "a:\xBB" "x",
                                           "unwalks:CBed:a:b:\xE1"};
    for (unsigned type : {1u, 2u, 129u}) {
      vt::header h;
      h.filler = '_';
      h.annot_sep = '+';
      const vt::bytes bare = vt::trie_file(colons, type, vt::layout(), h);
      put(t, "bytes56-builders-type" + std::to_string(type), bare);
      put(t, "bytes56-builders-block-type" + std::to_string(type), vt::with_block(bare, {{"kind", "analyser"}}));
      h.filler = h.annot_sep = 0xFF;
      put(t, "bytes56-ones-type" + std::to_string(type), vt::trie_file(colons, type, vt::layout(), h));
    }
    vt::header h;
    h.filler = '_';
    h.annot_sep = '+';
    const vt::bytes bare = vt::trie_file({"kota:C:\xE1:subst", "kot:A:t:x"}, 1, vt::layout(), h);
    const vt::bytes block = vt::with_block(bare, {{"kind", "analyser"}, {"colon-in-lemma", "1"}});
    put(t, "bytes56-colon-in-lemma", block);
    put(t, "mark-block-cut", block.substr(0, bare.size() + 10));
    vt::bytes later = bare;
    later[10] = 'W';
    later[11] = 'V';
    put(t, "mark-later-kind", later);
  }
  // Dictionaries of UTF-8 letters: counts of bytes, letters of two, three
  // and four bytes whose first bytes are shared.
  {
    vt::header h;
    h.version_minor = vorla_minor_utf8;
    put(t, "utf8-type2",
        vt::trie_file({"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD1\x8B:C\xD0\xB0:sg",
                       "\xD0\xB1\xD0\xB5\xD0\xB3\xD1\x83:E\xD0\xB6\xD0\xB0\xD1\x82\xD1\x8C:pres",
                       "\xF0\x90\x90\xA8\xF0\x90\x90\xAF:E:x", "ni\xC3\xB1os:B:pl"},
                      2, vt::layout(), h));
    put(t, "utf8-type131",
        vt::trie_file({"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x85:n:AC\xCF\x82"}, 131, vt::layout(), h));
    put(t, "utf8-type135", vt::trie_file({"\xE0\xA4\x95\xE0\xA4\xBF:D\xE0\xA4\x85" "AD:x"}, 135, vt::layout(), h));
    put(t, "utf8-type2-block",
        vt::with_block(vt::trie_file({"ni\xC3\xB1os:B:pl"}, 2, vt::layout(), h), {{"kind", "analyser"}}));
  }

  // A cycle: "a" leads back to the root, so "aaaa...:" never ends.
  {
    vt::graph g;
    int root = g.add_node();
    int colon = g.add_node();
    g.add_arc(root, 'a', false, root);
    g.add_arc(root, ':', false, colon);
    g.add_arc(colon, 'A', true, root);
    put(t, "cycle", vt::dictionary(vt::header(), vt::lay_out(g, vt::layout())));
  }
  // Two arcs back to the node itself below "a:": 2^100 paths for a lookup.
  {
    vt::graph g;
    int root = g.add_node();
    int colon = g.add_node();
    int loop = g.add_node();
    g.add_arc(root, 'a', false, colon);
    g.add_arc(colon, ':', false, loop);
    g.add_arc(loop, 'A', true, loop);
    g.add_arc(loop, 'B', true, loop);
    put(t, "double-self-loop", vt::dictionary(vt::header(), vt::lay_out(g, vt::layout())));
  }
  // A sound DAG: 60 levels of two arcs to one node below "a:", 2^60 entries.
  {
    vt::graph g;
    int root = g.add_node();
    int colon = g.add_node();
    int level = g.add_node();
    g.add_arc(root, 'a', false, colon);
    g.add_arc(colon, ':', false, level);
    for (int i = 0; i < 60; ++i) {
      int next = g.add_node();
      g.add_arc(level, 'A', true, next);
      g.add_arc(level, 'B', true, next);
      level = next;
    }
    g.add_arc(level, 'Z', true, -1);
    put(t, "dag-2-pow-60", vt::dictionary(vt::header(), vt::lay_out(g, vt::layout())));
    // Type 3 decodes none of these entries (no label), so nothing fills the
    // result area and each lookup of "a" runs until its arc budget is spent.
    vt::header h;
    h.type = 3;
    put(t, "dag-2-pow-60-type3", vt::dictionary(h, vt::lay_out(g, vt::layout())));
  }
  // A next-node arc as the very last bytes of the image.
  {
    vt::image_writer w(3);
    w.slot();
    w.arc('*', vt::last_arc, 8);
    w.arc('a', 0, 0);
    w.nn_arc(':', vt::last_arc | vt::final_arc);
    put(t, "next-node-at-end", vt::dictionary(vt::header(), w.image()));
  }
  // A next-node arc that is not last, followed by a node that overlaps it.
  {
    vt::image_writer w(2);
    w.slot();
    w.arc('*', vt::last_arc, 6);
    w.nn_arc('a', 0);
    w.nn_arc(':', 0);
    w.arc('A', vt::final_arc | vt::last_arc, 6);
    put(t, "next-node-not-last", vt::dictionary([] {
          vt::header h;
          h.goto_byte = 2;
          return h;
        }(), w.image()));
  }
}

void query_seeds() {
  const std::string t = "fuzz_query";
  const char* queries[] = {"\x00ko\xC4\x8D" "ky", "\x01kocky", "\x02KO\xC4\x8CKA", "\x03KOCKA", "\x04Ko\xC4\x8D" "ka",
                           "\x00nejlep\xC5\xA1\xC3\xAD", "\x03NEJLEPSI", "\x01nejlepsi", "\x00walks",
                           "\x00unwalks", "\x00walks:verb", "\x00" "123", "\x00" "12a", "\x05walks", "\xFFwalks",
                           "\x00\xC4", "\x00\xE2\x82\xAC", "\x00!nej", "\x00^lep\xC5\xA1\xC3\xAD", "\x00:", "\x00",
                           "\x00" "a", "\x02" "A"};
  int n = 0;
  for (const char* q : queries) {
    // The flag byte may be NUL: the query starts behind it.
    vt::bytes seed(1, q[0]);
    seed += q + 1;
    put(t, "query" + std::to_string(n++), seed);
  }
  put(t, "long", vt::bytes(1, '\0') + vt::bytes(150, 'x'));
  put(t, "long-form", vt::bytes(1, '\0') + vt::bytes(90, 'x'));
  put(t, "long-lead-at-99", vt::bytes(1, '\0') + vt::bytes(99, 'x') + "\xC4\x8D");
  // For the dictionaries of UTF-8 letters: capitals of several scripts,
  // beyond the BMP, a lowering that grows, malformed bytes, a character
  // that runs past byte 100.
  const char* utf8_queries[] = {
      "\x00\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\xAB", "\x00\xD0\x91\xD0\xB5\xD0\xB3\xD1\x83",
      "\x00\xF0\x90\x90\x80\xF0\x90\x90\x87", "\x00\xC8\xBA" "b", "\x00NI\xC3\x91OS",
      "\x04NI\xC3\x91OS", "\x02NI\xC3\x91OS", "\x00\xC0\xAF", "\x00\xED\xA0\x80", "\x00\xF4\x90\x80\x80",
      "\x00\xE0\xA4\x95\xE0\xA4\xBF", "\x00\xD0\xBF\xD0\xBE\xD0\xB1\xD0\xB5\xD0\xB3\xD1\x83"};
  n = 0;
  for (const char* q : utf8_queries) {
    vt::bytes seed(1, q[0]);
    seed += q + 1;
    put(t, "utf8-query" + std::to_string(n++), seed);
  }
  put(t, "utf8-past-100", vt::bytes(1, '\0') + vt::bytes(98, 'x') + "\xE0\xA4\x95");
  // The folding modes on both kinds, and decomposed letters (a letter and
  // a combining mark): "ninos", "МОСКВЫ", "поБЕГУ" (the prefix route),
  // "nin" U+0303 "os", "koc" U+030C "ky", "KOC" U+030C "KA", "c" U+030C "aj".
  const char* fold_queries[] = {
      "\x01ninos", "\x03\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\xAB",
      "\x03\xD0\xBF\xD0\xBE\xD0\x91\xD0\x95\xD0\x93\xD0\xA3", "\x02nin\xCC\x83os",
      "\x00koc\xCC\x8Cky", "\x03KOC\xCC\x8CKA", "\x01" "c\xCC\x8C" "aj"};
  n = 0;
  for (const char* q : fold_queries) {
    vt::bytes seed(1, q[0]);
    seed += q + 1;
    put(t, "fold-query" + std::to_string(n++), seed);
  }
}

// Seeds of fuzz_compiler: a type byte (index into the fourteen, bit 4 for
// raw mode, bit 5 for a generator), a goto_length byte, then the word list, prefixes and stems
// separated by 0x1E.
void compiler_seeds() {
  const std::string t = "fuzz_compiler";
  const std::string words =
      "ko\xC4\x8Dky\tko\xC4\x8Dka\tsubst:pl\n"
      "Ko\xC4\x8Dka\tKo\xC4\x8Dka\tpropn\n"
      "KO\xC4\x8CKA\tko\xC4\x8Dka\tabbr\n"
      "\xC4\x8D" "aj\t\xC4\x8D" "aj\tp\xC3\xA1" "d\n"
      "walks\twalk\tverb\n"
      "unwalks\twalk\tverb\n"
      "go\twent\tverb\n";
  const std::string labels = "walks\twalk\tverb\nko\xC4\x8Dky\tko\xC4\x8Dka\tsubst\ngo\twent\tverb\n";
  const std::string branches = std::string("\x1E") + "nej\nne\n" + "\x1E" + "lep\xC5\xA1\xC3\xAD\tdobr\xC3\xBD\tadj\n";
  for (int i = 0; i < 14; ++i) {
    const unsigned type = fz::all_types[i];
    const std::string list = type == 3 || type == 131 ? labels : words;
    put(t, "type" + std::to_string(type), std::string(1, char(i)) + '\0' + list + branches);
  }
  // Raw entries, with the branches inline.
  put(t, "raw-type2", std::string(1, char(1 | 16)) + '\0' + "walks:Bed:past\n!nej:\n^lep\xC5\xA1\xC3\xAD:Fdobr\xC3\xBD:adj\n");
  put(t, "raw-type135", std::string(1, char(13 | 16)) + '\0' + "unwalks:CreCBed:past\nko\xC4\x8Dky:AABa:subst\n");
  // Generators: the lemmas are the keys, the forms rebuilt from them.
  put(t, "generator-type2", std::string(1, char(1 | 32)) + '\0' + words);
  put(t, "generator-type135", std::string(1, char(13 | 32)) + '\0' + words);
  put(t, "generator-colon-in-lemma", std::string(1, char(1 | 32)) + '\0' + "walks\twa:lk\tverb\n");
  put(t, "width2", std::string(1, char(1)) + '\2' + words);
  put(t, "width1-too-small", std::string(1, char(1)) + '\1' + words);
  // Faults the compiler must report: no TAB, bad UTF-8, a ':' in the form,
  // a label with ':', an entry too long, a NUL byte, an empty form.
  put(t, "no-tab", std::string(1, char(1)) + '\0' + "walks walk verb\n");
  put(t, "bad-utf8", std::string(1, char(1)) + '\0' + "wal\xE2ks\twalk\tverb\n");
  put(t, "colon-in-form", std::string(1, char(1)) + '\0' + "wa:lks\twalk\tverb\n");
  put(t, "colon-in-label", std::string(1, char(2)) + '\0' + "walks\twalk\tv:erb\n");
  put(t, "too-long", std::string(1, char(1)) + '\0' + std::string(60, 'x') + "\t" + std::string(60, 'y') + "\tz\n");
  put(t, "nul-byte", std::string(1, char(1)) + '\0' + std::string("walks\twalk\0\tverb\n", 17));
  put(t, "empty-form", std::string(1, char(1)) + '\0' + "\twalk\tverb\n");
  // UTF-8 letters: several scripts, marks, a letter outside the BMP, and
  // letters that share their first bytes (г/ж, υ/ς, 𐌹/𐌰).
  const std::string scripts =
      "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD1\x8B\t"
      "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\tsg\n"
      "\xD0\xB1\xD0\xB5\xD0\xB3\xD1\x83\t\xD0\xB1\xD0\xB5\xD0\xB6\xD0\xB0\xD1\x82\xD1\x8C\tpres\n"
      "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x85\t\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82\tgen\n"
      "ni\xC3\xB1os\tni\xC3\xB1o\tpl\n"
      "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xAC\xE0\xA5\x87\xE0\xA4\x82\t"
      "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xAC\tpl\n"
      "\xF0\x90\x8C\xB0\xF0\x90\x8D\x84\xF0\x90\x8C\xB9\t"
      "\xF0\x90\x8C\xB0\xF0\x90\x8D\x84\xF0\x90\x8C\xB0\tgen\n";
  put(t, "utf8-type2", std::string(1, char(1 | 128)) + '\0' + scripts);
  put(t, "utf8-type135", std::string(1, char(13 | 128)) + '\0' + scripts);
  put(t, "utf8-generator-type132", std::string(1, char(10 | 32 | 128)) + '\0' + scripts);
  put(t, "utf8-raw-type2",
      std::string(1, char(1 | 16 | 128)) + '\0' +
          "\xD0\xB1\xD0\xB5\xD0\xB3\xD1\x83:E\xD0\xB6\xD0\xB0\xD1\x82\xD1\x8C:pres\n"
          "!\xD0\xBF\xD0\xBE:\n");
  put(t, "automatic-latin2", std::string(1, char(1 | 64)) + '\0' + words + branches);
  put(t, "automatic-utf8", std::string(1, char(1 | 64)) + '\0' + words + scripts);
  put(t, "crlf-duplicates", std::string(1, char(1)) + '\0' + "go\twent\tverb\r\ngo\twent\tverb\nab\tab\t\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  out_dir = argv[1];
  dictionary_seeds();
  query_seeds();
  compiler_seeds();
  return 0;
}
