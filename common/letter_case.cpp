// letter_case.cpp: see letter_case.h.
#include "letter_case.h"

#include <locale.h>
#include <wctype.h>

#include "utf8.h"

namespace vorla_common {
namespace {

locale_t utf8_locale() {
  static const locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return made;
}

}  // namespace

uint32_t upper_of(uint32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  const locale_t l = utf8_locale();
  return l ? uint32_t(towupper_l(wint_t(c), l)) : c;
}

uint32_t lower_of(uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  const locale_t l = utf8_locale();
  return l ? uint32_t(towlower_l(wint_t(c), l)) : c;
}

bool is_upper(uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  const locale_t l = utf8_locale();
  return l && iswupper_l(wint_t(c), l);
}

size_t char_or_byte_at(std::string_view text, size_t at, uint32_t& c) {
  const size_t n = decode_utf8_char(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at, c);
  if (n == 0) {
    c = static_cast<unsigned char>(text[at]);
    return 1;
  }
  return n;
}

}  // namespace vorla_common
