// crc32c.h: CRC-32C (Castagnoli, reflected) for the metadata block, inside
// the library; the tests and the benchmark include it to reach both ways of
// computing it. Everything is inline and keeps no mutable data.
#ifndef VORLA_SRC_CRC32C_H
#define VORLA_SRC_CRC32C_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(VORLA_PORTABLE)
#include <nmmintrin.h>
#define VORLA_CRC_SSE42 1
#endif

namespace vorla_crc {

inline uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t poly = 0x82F63B78u;  // Castagnoli, reflected

// Slicing by eight: table[k][b] is the CRC of byte b followed by k zero
// bytes. Built at compile time: the library keeps no mutable global data.
struct crc_tables {
  uint32_t t[8][256];
  constexpr crc_tables() : t() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t c = b;
      for (int i = 0; i < 8; ++i) c = c & 1 ? (c >> 1) ^ poly : c >> 1;
      t[0][b] = c;
    }
    for (uint32_t b = 0; b < 256; ++b)
      for (int k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  }
};
inline constexpr crc_tables tables{};

// The CRC register after data, without the pre- and post-inversion.
inline uint32_t crc_portable(uint32_t crc, const unsigned char* p, size_t n) {
  while (n && (reinterpret_cast<uintptr_t>(p) & 7)) {
    crc = (crc >> 8) ^ tables.t[0][(crc ^ *p++) & 0xFF];
    --n;
  }
  for (; n >= 8; n -= 8, p += 8) {
    uint32_t lo = crc ^ le32(p), hi = le32(p + 4);
    crc = tables.t[7][lo & 0xFF] ^ tables.t[6][(lo >> 8) & 0xFF] ^ tables.t[5][(lo >> 16) & 0xFF] ^
          tables.t[4][lo >> 24] ^ tables.t[3][hi & 0xFF] ^ tables.t[2][(hi >> 8) & 0xFF] ^
          tables.t[1][(hi >> 16) & 0xFF] ^ tables.t[0][hi >> 24];
  }
  while (n--) crc = (crc >> 8) ^ tables.t[0][(crc ^ *p++) & 0xFF];
  return crc;
}

// a * b modulo the polynomial, both reflected (bit 31 is x^0).
inline uint32_t multiply(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m; m >>= 1) {
    if (a & m) product ^= b;
    b = b & 1 ? (b >> 1) ^ poly : b >> 1;
  }
  return product;
}

// The register after n zero bytes: crc times x^(8n).
inline uint32_t shift(uint32_t crc, size_t n) {
  uint32_t power = 1u << 23;  // x^8, one byte
  for (; n; n >>= 1) {
    if (n & 1) crc = multiply(crc, power);
    power = multiply(power, power);
  }
  return crc;
}

#ifdef VORLA_CRC_SSE42
// The crc32 instruction has a latency of three cycles and a throughput of
// one, so three streams over three thirds of the data keep it busy; the
// thirds are joined by shift(). Built for SSE4.2 alone, called only when the
// processor has it (the rest of the library keeps the baseline target).
__attribute__((target("sse4.2"))) inline uint32_t crc_sse42(uint32_t crc, const unsigned char* p,
                                                    size_t n) {
  while (n && (reinterpret_cast<uintptr_t>(p) & 7)) {
    crc = _mm_crc32_u8(crc, *p++);
    --n;
  }
  const size_t third = (n / 24) * 8;
  if (third >= 4096) {
    uint64_t c0 = crc, c1 = 0, c2 = 0;
    const unsigned char *p0 = p, *p1 = p + third, *p2 = p + 2 * third;
    for (size_t i = 0; i < third; i += 8) {
      uint64_t w0, w1, w2;
      std::memcpy(&w0, p0 + i, 8);
      std::memcpy(&w1, p1 + i, 8);
      std::memcpy(&w2, p2 + i, 8);
      c0 = _mm_crc32_u64(c0, w0);
      c1 = _mm_crc32_u64(c1, w1);
      c2 = _mm_crc32_u64(c2, w2);
    }
    crc = shift(shift(uint32_t(c0), third) ^ uint32_t(c1), third) ^ uint32_t(c2);
    p += 3 * third;
    n -= 3 * third;
  }
  uint64_t c = crc;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    c = _mm_crc32_u64(c, w);
  }
  crc = uint32_t(c);
  while (n--) crc = _mm_crc32_u8(crc, *p++);
  return crc;
}
#endif

inline uint32_t crc_register(uint32_t crc, const unsigned char* p, size_t n) {
#ifdef VORLA_CRC_SSE42
  // Decision: the instruction when the processor has it (many times the
  // tables' speed: bench/notes/2026-12-21-full-run.md); the tables otherwise.
  static const bool has_sse42 = __builtin_cpu_supports("sse4.2");
  if (has_sse42) return crc_sse42(crc, p, n);
#endif
  return crc_portable(crc, p, n);
}

inline uint32_t crc32c(uint32_t crc, const void* data, size_t n) {
  return ~crc_register(~crc, static_cast<const unsigned char*>(data), n);
}

}  // namespace vorla_crc

#endif
