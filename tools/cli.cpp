// The pieces the subcommands share: output, text helpers, and
// finding the dictionary.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli.h"

namespace vorla_cli {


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

bool is_queryable_utf8(std::string_view token) {
  if (token.size() > max_query_bytes || token.find('\0') != std::string_view::npos) return false;
  return is_utf8(token);
}

bool is_queryable(const fsa* d, std::string_view token) {
  return fsa_encoding(d) == fsa_encoding_utf8 ? is_queryable_utf8(token) : is_queryable(token);
}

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

// ------------------------------------------------------------- dictionary
namespace {

bool is_regular_file(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::string executable_directory() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string exe(path, size_t(length));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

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

namespace {

// Why a file cannot be opened for reading, in a few words; "" when it can
// (then the loader failed for another reason, which its line gives).
std::string open_failure_reason(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return "";
  }
  switch (errno) {
    case ENOENT: return "no such file";
    case EACCES: case EPERM: return "no permission to read it";
    default: return std::strerror(errno);
  }
}

}  // namespace

dictionary::dictionary(const std::string& path, block_check check) : handle(fsa_new(path.c_str())) {
  if (fsa_state(handle) != 0) {
    // The library's line says that the file cannot be opened; the tool adds
    // why, which the library does not tell.
    const std::string reason = fsa_state(handle) == 2 ? open_failure_reason(path) : "";
    fsa_delete(handle);
    throw tool_error(reason.empty() ? "" : path + ": " + reason);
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

}  // namespace vorla_cli
