// The Latin-2 folding, lower-casing and UTF-8 conversion tables. Their content
// is the same for every dictionary; each object holds its own copy so that a
// lookup reads them with one indexed load and no global state exists.
#include "vorla.h"

namespace {

// The 40 letter pairs of ISO-8859-2 above 0x7F (all but sharp s, 0xDF): the
// capital's byte, the code points of capital and small letter, and the base
// letter. The small letter's byte is the capital's + 0x10 (0xA1..0xAF) or
// + 0x20 (0xC0..0xDE), the same step the lower-casing row takes.
struct letter_pair {
  unsigned char capital;
  unsigned short capital_code;
  unsigned short small_code;
  char base;  // upper-case base letter
};

const letter_pair letters[40] = {
    {0xA1, 0x0104, 0x0105, 'A'}, {0xA3, 0x0141, 0x0142, 'L'}, {0xA5, 0x013D, 0x013E, 'L'},
    {0xA6, 0x015A, 0x015B, 'S'}, {0xA9, 0x0160, 0x0161, 'S'}, {0xAA, 0x015E, 0x015F, 'S'},
    {0xAB, 0x0164, 0x0165, 'T'}, {0xAC, 0x0179, 0x017A, 'Z'}, {0xAE, 0x017D, 0x017E, 'Z'},
    {0xAF, 0x017B, 0x017C, 'Z'}, {0xC0, 0x0154, 0x0155, 'R'}, {0xC1, 0x00C1, 0x00E1, 'A'},
    {0xC2, 0x00C2, 0x00E2, 'A'}, {0xC3, 0x0102, 0x0103, 'A'}, {0xC4, 0x00C4, 0x00E4, 'A'},
    {0xC5, 0x0139, 0x013A, 'L'}, {0xC6, 0x0106, 0x0107, 'C'}, {0xC7, 0x00C7, 0x00E7, 'C'},
    {0xC8, 0x010C, 0x010D, 'C'}, {0xC9, 0x00C9, 0x00E9, 'E'}, {0xCA, 0x0118, 0x0119, 'E'},
    {0xCB, 0x00CB, 0x00EB, 'E'}, {0xCC, 0x011A, 0x011B, 'E'}, {0xCD, 0x00CD, 0x00ED, 'I'},
    {0xCE, 0x00CE, 0x00EE, 'I'}, {0xCF, 0x010E, 0x010F, 'D'}, {0xD0, 0x0110, 0x0111, 'D'},
    {0xD1, 0x0143, 0x0144, 'N'}, {0xD2, 0x0147, 0x0148, 'N'}, {0xD3, 0x00D3, 0x00F3, 'O'},
    {0xD4, 0x00D4, 0x00F4, 'O'}, {0xD5, 0x0150, 0x0151, 'O'}, {0xD6, 0x00D6, 0x00F6, 'O'},
    {0xD8, 0x0158, 0x0159, 'R'}, {0xD9, 0x016E, 0x016F, 'U'}, {0xDA, 0x00DA, 0x00FA, 'U'},
    {0xDB, 0x0170, 0x0171, 'U'}, {0xDC, 0x00DC, 0x00FC, 'U'}, {0xDD, 0x00DD, 0x00FD, 'Y'},
    {0xDE, 0x0162, 0x0163, 'T'},
};

unsigned char small_of(unsigned char capital) {
  return capital < 0xB0 ? capital + 0x10 : capital + 0x20;
}

}  // namespace

// Filled in this order because later rows are derived from earlier ones.
void fsa::fill_tables() {
  unsigned char* row0 = table;
  unsigned char* row1 = table + 256;
  unsigned char* row2 = table + 512;

  // 1. Row 0: accents removed, case kept.
  for (int b = 0; b < 256; ++b) row0[b] = static_cast<unsigned char>(b);
  for (const letter_pair& pair : letters) {
    row0[pair.capital] = static_cast<unsigned char>(pair.base);
    row0[small_of(pair.capital)] = static_cast<unsigned char>(pair.base + 0x20);
  }
  // 2. Row 1 and tablelc: lower case. Whole ranges move, signs included
  //    (0xA2, 0xA4, 0xA7, 0xA8, 0xAD, and 0xD7 to 0xF7).
  for (int b = 0; b < 256; ++b) {
    int lower = b;
    if (b >= 0x41 && b <= 0x5A) lower = b + 0x20;
    else if (b >= 0xA1 && b <= 0xAF) lower = b + 0x10;
    else if (b >= 0xC0 && b <= 0xDE) lower = b + 0x20;
    row1[b] = tablelc[b] = static_cast<unsigned char>(lower);
  }
  // 3. Row 2: lower-cased, then accents removed.
  for (int b = 0; b < 256; ++b) row2[b] = row0[row1[b]];
  // 4. Conversion tables: a space wherever there is no letter.
  std::memset(table1, 0x20, sizeof table1);
  std::memset(table2, 0x20, sizeof table2);
  std::memset(table3, 0x20, sizeof table3);
  // 5. The two UTF-8 bytes of each letter, and back.
  for (const letter_pair& pair : letters) {
    const unsigned char bytes[2] = {pair.capital, small_of(pair.capital)};
    const unsigned short codes[2] = {pair.capital_code, pair.small_code};
    for (int i = 0; i < 2; ++i) {
      unsigned char lead = static_cast<unsigned char>(0xC0 | (codes[i] >> 6));
      unsigned char next = static_cast<unsigned char>(0x80 | (codes[i] & 0x3F));
      table1[bytes[i]] = lead;
      table2[bytes[i]] = next;
      table3[lead - 0xC3][next] = bytes[i];
    }
  }
}
