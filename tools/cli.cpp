// The pieces the subcommands share: options, output, text helpers, and
// finding the dictionary.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "answers.h"
#include "cli.h"

namespace vorla_cli {

using namespace answers;

// ------------------------------------------------------------------ options
parsed_args parse_args(const std::vector<std::string>& args, const std::vector<option_spec>& specs) {
  parsed_args parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      parsed.operands.insert(parsed.operands.end(), args.begin() + long(i) + 1, args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    const option_spec* matched = nullptr;
    std::string value;
    bool has_inline_value = false;
    if (arg[1] == '-') {
      std::string name = arg.substr(2);
      size_t equals = name.find('=');
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
        has_inline_value = true;
      }
      for (const option_spec& s : specs)
        if (s.long_name && name == s.long_name) matched = &s;
      if (!matched) throw usage_error("unknown option '--" + name + "'");
      if (has_inline_value && !matched->takes_value)
        throw usage_error("option '--" + name + "' takes no value");
    } else {
      for (const option_spec& s : specs)
        if (s.short_name && arg[1] == s.short_name) matched = &s;
      if (!matched) throw usage_error("unknown option '" + arg.substr(0, 2) + "'");
      if (arg.size() > 2) {
        if (!matched->takes_value) throw usage_error("unknown option '" + arg + "'");
        value = arg.substr(2);
        has_inline_value = true;
      }
    }
    const std::string name = matched->long_name ? matched->long_name : std::string(1, matched->short_name);
    if (matched->takes_value && !has_inline_value) {
      if (i + 1 == args.size()) throw usage_error("option '" + arg + "' needs a value");
      value = args[++i];
    }
    parsed.options.push_back({name, value});
  }
  return parsed;
}

// ------------------------------------------------------------------- output
void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) throw closed_pipe{};
      throw tool_error(std::string("write error: ") + std::strerror(errno));
    }
    data += written;
    size -= size_t(written);
  }
}

output::~output() {
  try {
    flush();
  } catch (...) {
    // Decision: an error here is noticed by the explicit flush() every
    // subcommand makes before it returns; a destructor must not throw.
  }
}

void output::drain() {
  size_t used = used_;
  used_ = 0;  // also when write_all throws: the bytes cannot be written
  write_all(fd_, buffer_, used);
}

void output::write(const char* data, size_t size) {
  // A large piece with nothing before it (a batch's answers) goes out as it
  // is, rather than copied through the buffer.
  if (used_ == 0 && size >= sizeof buffer_ / 8) {
    write_all(fd_, data, size);
    return;
  }
  if (size > sizeof buffer_ - used_) {
    drain();
    if (size >= sizeof buffer_) {
      write_all(fd_, data, size);
      return;
    }
  }
  std::memcpy(buffer_ + used_, data, size);
  used_ += size;
}

void output::flush() {
  if (used_ > 0) drain();
}

// ------------------------------------------------------ Latin-2 and UTF-8
namespace {

// The code points of ISO-8859-2 0xA0..0xFF; below 0xA0 a byte is its own
// code point.
const unsigned short latin2_high[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

unsigned code_point_of(unsigned char byte) { return byte < 0xA0 ? byte : latin2_high[byte - 0xA0]; }

// utf8_letter[lead - 0xC3][second]: the Latin-2 letter of that pair, or 0.
struct letter_table {
  unsigned char latin2[3][256] = {};
  letter_table() {
    for (unsigned b = 0xA0; b < 0x100; ++b) {
      if (!is_latin2_letter(static_cast<unsigned char>(b))) continue;
      unsigned cp = code_point_of(static_cast<unsigned char>(b));
      latin2[(0xC0 | (cp >> 6)) - 0xC3][0x80 | (cp & 0x3F)] = static_cast<unsigned char>(b);
    }
  }
};
const letter_table letters;

}  // namespace

bool is_latin2_letter(unsigned char b) {
  // 0xA1..0xAF and 0xB1..0xBF hold signs at the same five places.
  if (b >= 0xA1 && b <= 0xBF && b != 0xB0) {
    unsigned low = b & 0x0F;
    return low != 0x2 && low != 0x4 && low != 0x7 && low != 0x8 && low != 0xD;
  }
  return b >= 0xC0 && b <= 0xFE && b != 0xD7 && b != 0xDF && b != 0xF7;
}

unsigned char latin2_of_utf8(unsigned char lead, unsigned char second) {
  if (lead < 0xC3 || lead > 0xC5) return 0;
  return letters.latin2[lead - 0xC3][second];
}

void append_utf8_of_latin2(std::string& out, unsigned char byte) {
  unsigned cp = code_point_of(byte);
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

size_t utf8_char_length(const unsigned char* s, size_t size) {
  if (size == 0) return 0;
  unsigned char b = s[0];
  if (b < 0x80) return 1;
  size_t length;
  unsigned cp;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (size < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return length;
}

void append_valid_utf8(std::string& out, std::string_view text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_char_length(s + i, text.size() - i);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");
      ++i;
    } else {
      out.append(text.data() + i, length);
      i += length;
    }
  }
}

bool is_queryable(std::string_view token) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(token.data());
  for (size_t i = 0; i < token.size();) {
    // Decision: the library reads the characters that start within the first
    // 100 bytes and drops the rest, which would answer for a shorter word;
    // a longer token is reported as not found instead.
    if (i >= max_query_bytes || s[i] == 0) return false;
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    // Decision: the library reads any pair with lead byte 0xC3..0xC5 and
    // turns one outside its letters into a space (so "C3 41" would swallow
    // the 'A'); such queries are refused here instead of being looked up.
    if (i + 1 >= token.size() || latin2_of_utf8(s[i], s[i + 1]) == 0) return false;
    i += 2;
  }
  return true;
}

// ------------------------------------------------------------ output formats
void text_buffer::grow(size_t n) {
  const size_t capacity = std::max(2 * capacity_, size_ + n);
  std::unique_ptr<char[]> data(new char[capacity]);
  std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

namespace {

const std::pair<const char*, answer_format> format_table[] = {
    {"text", answer_format::text},   {"tsv", answer_format::tsv},           {"json", answer_format::json},
    {"lemma", answer_format::lemma}, {"apertium", answer_format::apertium}, {"cg", answer_format::cg},
};

}  // namespace

bool parse_answer_format(const std::string& name, answer_format& how) {
  for (const auto& entry : format_table)
    if (name == entry.first) {
      how = entry.second;
      return true;
    }
  return false;
}

const char* answer_format_names() { return "text, tsv, json, lemma, apertium, cg"; }

// how_text's views are string literals, so their data is NUL-terminated.
const char* how_name(int how) { return how_text(how).data(); }

namespace {
const size_t first_records_size = 64 * 1024;
const size_t records_spare = 16;
}  // namespace

records_space::records_space(const fsa* d) : limit_(fsa_records_buffer_size(d)) {
  size_ = limit_ < first_records_size ? limit_ : first_records_size;
  bytes_.resize(size_ + records_spare);
}

int records_space::find(const fsa* d, const char* query, char flags, const fsa_record** records,
                        int* stopped) {
  for (;;) {
    int cut = 0;
    const int count = fsa_find_records(d, query, flags, bytes_.data(), size_, records, &cut);
    if (!(cut & fsa_stopped_full) || size_ >= limit_) {
      *stopped = cut;
      return count;
    }
    size_ = limit_ / 4 > size_ ? 4 * size_ : limit_;
    bytes_.assign(size_ + records_spare, 0);
  }
}

void append_json_string(text_buffer& out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  // The room for the worst case, six bytes for each (\u0001, \ufffd), is
  // made once; what is left over is given back at the end.
  const size_t room = 6 * text.size() + 2;
  char* d = out.extend(room);
  char* const start = d;
  *d++ = '"';
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = s + text.size();
  while (s < end) {
    const unsigned char b = *s;
    if (escapes.json_kind[b] == json_ascii) {
      *d++ = char(b);
      ++s;
      continue;
    }
    if (b >= 0x80) {
      // Two-byte characters (every letter of Latin-2) first, at once.
      if (b >= 0xC2 && b <= 0xDF && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
        d[0] = char(b);
        d[1] = char(s[1]);
        d += 2;
        s += 2;
        continue;
      }
      const size_t length = utf8_char_length(s, size_t(end - s));
      if (length == 0) {
        // JSON text is UTF-8, so a byte that is not part of a well-formed
        // character (raw tags can hold such) is written as U+FFFD, the
        // replacement character.
        std::memcpy(d, "\\ufffd", 6);
        d += 6;
        ++s;
      } else {
        std::memcpy(d, s, length);
        d += length;
        s += length;
      }
      continue;
    }
    *d++ = '\\';
    switch (b) {
      case '"': *d++ = '"'; break;
      case '\\': *d++ = '\\'; break;
      case '\n': *d++ = 'n'; break;
      case '\r': *d++ = 'r'; break;
      case '\t': *d++ = 't'; break;
      case '\b': *d++ = 'b'; break;
      case '\f': *d++ = 'f'; break;
      default:
        std::memcpy(d, "u00", 3);
        d[3] = hex[b >> 4];
        d[4] = hex[b & 15];
        d += 5;
    }
    ++s;
  }
  *d++ = '"';
  out.truncate(out.size() - room + size_t(d - start));
}

void format_word(text_buffer& out, answer_format how, const word_answer& a) {
  switch (how) {
    case answer_format::text: return answers::put_text(out, a);
    case answer_format::tsv: return answers::put_tsv(out, a);
    case answer_format::lemma: return answers::put_lemma(out, a);
    case answer_format::json: return answers::put_json(out, a);
    case answer_format::apertium: return answers::put_apertium(out, a);
    case answer_format::cg: return answers::put_cg(out, a);
  }
}

void format_other(text_buffer& out, answer_format how, std::string_view text) {
  if (how == answer_format::apertium) {
    append_apertium(out, text, false);
    return;
  }
  if (how != answer_format::cg) return;
  // Decision: for a constraint grammar, punctuation must be cohorts, or no
  // sentence window could end at a full stop: each run of characters that
  // are not white space (ASCII controls and space, no-break space) becomes
  // the cohort "<run>" with the one reading "run" PUNCT.
  size_t i = 0;
  while (i < text.size()) {
    auto space_at = [&text](size_t at) -> size_t {
      const unsigned char b = static_cast<unsigned char>(text[at]);
      if (b <= 0x20 || b == 0x7F) return 1;
      if (b == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA0) return 2;
      return 0;
    };
    if (size_t width = space_at(i)) {
      i += width;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !space_at(end)) ++end;
    const std::string_view run = text.substr(i, end - i);
    out.append("\"<");
    out.append(run);
    out.append(">\"\n\t\"");
    append_cg_quoted(out, run);
    out.append("\" PUNCT\n");
    i = end;
  }
}

// ------------------------------------------------------------- dictionary
namespace {

bool is_regular_file(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string executable_directory() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string exe(path, size_t(length));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

}  // namespace

std::string resolve_dictionary(const std::string& option_value) {
  if (!option_value.empty()) return option_value;
  const char* from_environment = std::getenv("VORLA_DICTIONARY");
  // Decision: an empty VORLA_DICTIONARY counts as unset, as `VORLA_DICTIONARY= vorla`
  // is the usual way to unset it for one command.
  if (from_environment && *from_environment) return from_environment;

  // The sample dictionary: beside the executable in the build tree; at the
  // install location relative to the executable (a moved or staged prefix);
  // at the install location configured at build time.
  std::vector<std::string> tried;
  std::string directory = executable_directory();
  if (!directory.empty()) {
    tried.push_back(directory + "/sample.dict");
    tried.push_back(directory + "/" VORLA_SAMPLE_RELATIVE);
  }
  tried.push_back(VORLA_SAMPLE_INSTALLED);
  for (const std::string& path : tried)
    if (is_regular_file(path)) {
      // Decision: someone typing at a terminal learns that the answers come
      // from the small sample; pipelines and scripts (standard input not a
      // terminal) see nothing new.
      if (isatty(0))
        std::cerr << "vorla: using the sample dictionary " << path
                  << " (no -d DICT, VORLA_DICTIONARY not set)" << std::endl;
      return path;
    }
  std::string message = "no dictionary: no -d DICT, VORLA_DICTIONARY is not set, and no sample "
                        "dictionary at ";
  for (size_t i = 0; i < tried.size(); ++i) message += (i ? ", " : "") + tried[i];
  throw tool_error(message);
}

dictionary::dictionary(const std::string& path, block_check check) : handle(fsa_new(path.c_str())) {
  if (fsa_state(handle) != 0) {
    fsa_delete(handle);
    throw tool_error("");
  }
  if (check == unchecked) return;
  integrity found = check_integrity(handle);
  if (found.status == fsa_integrity_damaged || found.status == fsa_integrity_truncated) {
    fsa_delete(handle);
    throw tool_error(path + " is " + integrity_name(found.status) + ": " + found.what +
                     "; --no-check uses it anyway");
  }
}

integrity check_integrity(fsa* d) {
  char what[256];
  int status = fsa_check_integrity(d, what, sizeof what);
  return {status, what};
}

const char* integrity_name(int status) {
  switch (status) {
    case fsa_integrity_sound: return "sound";
    case fsa_integrity_absent: return "absent";
    case fsa_integrity_damaged: return "damaged";
    case fsa_integrity_truncated: return "truncated";
    default: return "not loaded";
  }
}

bool is_known_type(int type) { return (type >= 1 && type <= 7) || (type >= 129 && type <= 135); }

std::string describe_type(int type) {
  const char* what;
  switch (type) {
    case 1: case 4: what = "lemma:tags, tags stored raw"; break;
    case 2: case 5: case 6: case 7: what = "lemma:tags"; break;
    case 3: what = "label:lemma"; break;
    case 129: what = "lemma:tags, front letters removed, tags stored raw"; break;
    case 130: what = "the word form only"; break;
    case 131: what = "label:lemma, prefix added"; break;
    case 132: what = "lemma:tags, prefix added, tags stored raw"; break;
    case 133: what = "lemma:tags, prefix added"; break;
    case 134: what = "lemma:tags, front letters removed"; break;
    case 135: what = "lemma:tags, prefix added and front letters removed"; break;
    default: what = "unknown"; break;
  }
  return std::to_string(type) + " (" + what + ")";
}

const char* describe_fault(int fault) {
  switch (fault) {
    case fsa_sound: return "sound";
    case fsa_fault_not_loaded: return "the dictionary is not loaded";
    case fsa_fault_arc_outside: return "an arc runs past the end of the image";
    case fsa_fault_target_outside: return "an arc's target lies outside the image";
    case fsa_fault_next_node_not_last: return "a next-node arc is not the last arc of its node";
    case fsa_fault_cycle: return "a path leads back to a node on it (cycle)";
    case fsa_fault_path_too_long: return "a path is longer than 100 letters";
    default: return "unknown fault";
  }
}

char parse_mode(const std::string& name) {
  static const std::pair<const char*, char> modes[] = {
      {"exact", 0}, {"as-written", 4}, {"accents", 1}, {"case", 2}, {"accents-case", 3}};
  for (const auto& mode : modes)
    if (name == mode.first) return mode.second;
  throw usage_error("unknown mode '" + name + "' (exact, as-written, accents, case, accents-case)");
}

void append_json_string(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = s[i];
    if (b >= 0x80) {
      const size_t length = utf8_char_length(s + i, text.size() - i);
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += hex[b >> 4];
          out += hex[b & 15];
        } else {
          out += static_cast<char>(b);
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace vorla_cli
