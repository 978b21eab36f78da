// vorla info: a dictionary's header, figures and metadata block.
#include <cstdio>
#include <cstring>

#include "cli.h"

namespace vorla_cli {

int run_info(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, command_named("info"));
  if (parsed.operands.size() != 1) throw usage_error("info wants one dictionary file");
  const std::string& path = parsed.operands[0];
  dictionary dict(path, unchecked);
  fsa_figures figures;
  int fault = fsa_inspect(dict.handle, &figures);
  integrity block = check_integrity(dict.handle);

  std::string text;
  auto field = [&](const char* name, const std::string& value) {
    text += name;
    text.append(20 - std::strlen(name), ' ');
    text += value;
    text += '\n';
  };
  auto yes_no = [](int flag) { return std::string(flag ? "yes" : "no"); };
  field("file", path);
  field("status", "0 (loaded)");
  field("type", describe_type(figures.type));
  // A loaded dictionary has format version 1 and automaton version 5.
  // version_minor is vorla's mark in the files vorla build writes.
  // The mark also names the letters: a file without it is Latin-2.
  field("format version", "1." + std::to_string(figures.version_minor) +
                              (figures.version_minor == vorla_minor_latin2
                                   ? " (vorla's mark: Latin-2, a metadata block at the end)"
                               : figures.version_minor == vorla_minor_utf8
                                   ? " (vorla's mark: UTF-8 letters, a metadata block at the end)"
                                   : ""));
  field("automaton version", "5");
  field("goto_length", std::to_string(figures.goto_length));
  field("max_result", std::to_string(figures.max_result));
  field("max_results_count", std::to_string(figures.max_results_count));
  field("max_results_size", std::to_string(figures.max_results_size));
  field("image bytes", std::to_string(figures.image_bytes));
  field("prefix branch", yes_no(figures.has_prefix_branch));
  field("stem branch", yes_no(figures.has_stem_branch));
  if (fault == fsa_sound) {
    field("structure", "sound");
    field("entries", std::to_string(figures.entries));
    field("states", std::to_string(figures.nodes));
    field("arcs", std::to_string(figures.arcs));
    // A UTF-8 dictionary's arcs carry bytes, not letters.
    field("longest path", std::to_string(figures.longest_path) +
                              (figures.version_minor == vorla_minor_utf8 ? " bytes" : " letters"));
  } else {
    field("structure", "fault " + std::to_string(fault) + ": " + describe_fault(fault) +
                           " (no counts)");
  }
  if (block.status == fsa_integrity_absent) {
    field("integrity", block.what);
  } else {
    field("integrity", std::string(integrity_name(block.status)) + ": " + block.what);
  }
  // Decision: values are shown one a line, a tab, a line end and a
  // backslash written as \t, \n and \\ (the metadata file's escapes).
  const size_t pairs = fsa_metadata_count(dict.handle);
  if (pairs > 0) field("metadata", count_of(pairs, "pair", "pairs"));
  for (size_t i = 0; i < pairs; ++i) {
    const char *key, *value;
    fsa_metadata_pair(dict.handle, i, &key, &value);
    std::string shown;
    for (const char* c = value; *c; ++c) {
      if (*c == '\t') shown += "\\t";
      else if (*c == '\n') shown += "\\n";
      else if (*c == '\\') shown += "\\\\";
      else shown += *c;
    }
    std::string name = std::string("  ") + key;
    text += name;
    text.append(name.size() < 20 ? 20 - name.size() : 1, ' ');
    text += shown;
    text += '\n';
  }
  output out(1);
  out.write(text);
  out.flush();
  // Decision: info shows all it could read, then exits 1 when the structure
  // or the metadata block holds a fault, so that scripts can rely on it.
  const bool faulty = fault != fsa_sound || block.status == fsa_integrity_damaged ||
                      block.status == fsa_integrity_truncated;
  return faulty ? exit_failure : exit_ok;
}

}  // namespace vorla_cli
