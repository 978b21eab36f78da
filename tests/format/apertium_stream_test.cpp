// The units of the apertium stream: the capitals a surface carries into its
// analyses, the '#' part of a multiword written where it stands, joined
// analyses, tags left alone.
#include <gtest/gtest.h>

#include <string>

#include "format/apertium_stream.h"

namespace {

using vorla_format::surface_capitals;

TEST(ApertiumStream, CapitalsOfASurface) {
  const std::pair<const char*, surface_capitals> rows[] = {
      {"kot", surface_capitals::none},   {"kOT", surface_capitals::none},
      {"Kot", surface_capitals::first},  {"KOty", surface_capitals::first},
      {"K", surface_capitals::first},    {"KOTY", surface_capitals::all},
      {"KotY", surface_capitals::all},   {"ŻÓŁW", surface_capitals::all},
      {"Żółw", surface_capitals::first}, {"", surface_capitals::none},
      {"3D", surface_capitals::none},
  };
  for (const auto& [surface, caps] : rows)
    EXPECT_EQ(vorla_format::capitals_of(surface), caps) << surface;
}

TEST(ApertiumStream, Analyses) {
  struct row {
    const char* lemma;
    const char* tags;
    surface_capitals caps;
    const char* written;
  };
  const row rows[] = {
      {"kot", "<n><sg>", surface_capitals::none, "kot<n><sg>"},
      {"kot", "<n><sg>", surface_capitals::first, "Kot<n><sg>"},
      {"kot", "<n><sg>", surface_capitals::all, "KOT<n><sg>"},
      {"żółw", "<n>", surface_capitals::all, "ŻÓŁW<n>"},
      // The invariable part, stored at the lemma's end, is written once.
      {"być w stanie", "<vbser><pres># w stanie", surface_capitals::none, "być<vbser><pres># w stanie"},
      {"być w stanie", "<vbser># w stanie", surface_capitals::first, "Być<vbser># w stanie"},
      {"być w stanie", "<vbser># w stanie", surface_capitals::all, "BYĆ<vbser># W STANIE"},
      {"take out", "<vblex># out+it<prn>", surface_capitals::none, "take<vblex># out+it<prn>"},
      // A lemma that does not end in the '#' part is left whole.
      {"take", "<vblex># out", surface_capitals::none, "take<vblex># out"},
      // Joined analyses: every lemma in capitals, only the first capitalised.
      {"do", "<pr>+prpers<prn><p3>", surface_capitals::all, "DO<pr>+PRPERS<prn><p3>"},
      {"do", "<pr>+prpers<prn><p3>", surface_capitals::first, "Do<pr>+prpers<prn><p3>"},
      {"", "<num>", surface_capitals::first, "<num>"},
  };
  for (const row& r : rows) {
    std::string out;
    vorla_format::append_analysis(out, r.lemma, r.tags, r.caps);
    EXPECT_EQ(out, r.written) << r.lemma << r.tags;
  }
  std::string unknown;
  vorla_format::append_unknown_unit(unknown, "Kotx");
  EXPECT_EQ(unknown, "^Kotx/*Kotx$");
}

}  // namespace
