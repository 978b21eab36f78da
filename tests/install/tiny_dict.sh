#!/usr/bin/env bash
# tiny_dict.sh OUT: writes a tiny dictionary to OUT, for tests that must not
# depend on the compiler.
#
# A dictionary of one entry, written byte by byte: type 2, goto_length 2,
# the entry "kočky:Ba" (Latin-2 0xE8 for č), which decodes to "kočka"
# (cut one letter, add "a"). Each node holds one arc: letter, then the goto
# field (target offset << 3 | flags, little-endian), last-arc flag 2, final
# flag 1 on the 'a'.
set -eu
{
  # header: magic, automaton version 5, filler, ':', goto_length 2, type 2,
  # format 1, minor 0, two unused maxima, result area 256 bytes
  printf '\x5c\x66\x73\x61\x05\x00\x3a\x02\x02\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00'
  printf '\x00\x00\x00'   # offset 0: the unused first arc slot
  printf '\x00\x32\x00'   # offset 3: start arc, root node at 6
  printf 'k\x4a\x00'      # 6  -> 9
  printf 'o\x62\x00'      # 9  -> 12
  printf '\xe8\x7a\x00'   # 12 -> 15
  printf 'k\x92\x00'      # 15 -> 18
  printf 'y\xaa\x00'      # 18 -> 21
  printf ':\xc2\x00'      # 21 -> 24
  printf 'B\xda\x00'      # 24 -> 27
  printf 'a\x03\x00'      # 27: final, last, no target
} > "$1"
