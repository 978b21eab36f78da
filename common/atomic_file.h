// atomic_file.h: the one way the compiler and the importers write a file:
// whole or not at all, and nothing left behind.
#ifndef VORLA_COMMON_ATOMIC_FILE_H
#define VORLA_COMMON_ATOMIC_FILE_H

#include <string>

namespace vorla_common {

// A file written as an unnamed file in the target's folder and put in place
// only by commit() (linked under a temporary name and renamed over the
// target at once): until then, and on any error, the target is untouched,
// and a run killed at any moment, even by SIGKILL, leaves nothing behind.
// Where the file system has no unnamed files, or /proc is not mounted (its
// /proc/self/fd is how an unnamed file gets a name), a named temporary file
// beside the target is written instead: the destructor removes it, and so
// does SIGINT, SIGTERM, SIGHUP or SIGXFSZ (a file size limit) while it is
// open; only SIGKILL can leave it then. The constructor fails at once when
// the folder or an existing target cannot be written. The compiler and both
// importers write through it; one at a time per process. Throws
// std::runtime_error.
class atomic_file {
 public:
  enum class kind { unnamed_when_possible, named };  // named: the fallback, for tests
  explicit atomic_file(const std::string& target, kind how = kind::unnamed_when_possible);  // throws std::runtime_error
  ~atomic_file();
  atomic_file(const atomic_file&) = delete;
  atomic_file& operator=(const atomic_file&) = delete;

  void write(const std::string& bytes);  // throws std::runtime_error
  void commit();                         // throws std::runtime_error
  // The file's descriptor, for a caller that writes it itself (until commit).
  int fd() const { return fd_; }
  // The name being written: empty for an unnamed file until commit().
  const std::string& temporary_name() const { return temp_; }
  bool unnamed() const { return unnamed_; }

 private:
  void open_named();
  std::string target_, temp_;
  int fd_ = -1;
  bool unnamed_ = false;  // O_TMPFILE: temp_ is only chosen at commit()
  bool committed_ = false;
};

}  // namespace vorla_common

#endif
