// atomic_file.cpp: see atomic_file.h.
#include "common/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vorla_common {

namespace {

std::string errno_text() { return std::strerror(errno); }

}  // namespace

namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

namespace {

// The named temporary file being written, removed when a signal ends the run
// (no destructor runs then). One at a time: a second file while one is
// registered goes unguarded.
char temp_to_remove[4096];
const int removing_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

void remove_temp_and_die(int sig) {
  if (temp_to_remove[0]) ::unlink(temp_to_remove);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

bool guard_temp(const std::string& name) {
  if (temp_to_remove[0] || name.size() >= sizeof temp_to_remove) return false;
  std::memcpy(temp_to_remove, name.c_str(), name.size() + 1);
  for (int sig : removing_signals) {
    struct sigaction now, before;
    std::memset(&now, 0, sizeof now);
    now.sa_handler = remove_temp_and_die;
    sigemptyset(&now.sa_mask);
    // A signal the caller ignores stays ignored.
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &now, nullptr);
  }
  return true;
}

void unguard_temp() { temp_to_remove[0] = 0; }

}  // namespace

atomic_file::atomic_file(const std::string& target, kind how) : target_(target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw std::runtime_error("cannot write " + target + ": it is a folder");
    // Decision: the rename at the end would put a regular file in place of
    // a device, a FIFO or a socket: "-o /dev/null" run as root replaced the
    // machine's /dev/null. Only regular files are replaced.
    if (!S_ISREG(st.st_mode))
      throw std::runtime_error("cannot write " + target +
                               ": it is not a regular file, and the output would replace it");
    // Decision: a write-protected output is not replaced, although the
    // rename could replace it.
    if (::access(target.c_str(), W_OK) != 0)
      throw std::runtime_error("cannot write " + target + ": " + errno_text());
  }
  // The file lives in the target's folder so that the rename stays on one
  // file system and is atomic. Decision: the new dictionary gets the
  // permissions of an ordinary new file (0666 less the umask).
  if (how == kind::unnamed_when_possible) {
    fd_ = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      throw std::runtime_error("cannot create a file beside " + target + ": " + errno_text());
    // Decision: the name is given at the end through /proc/self/fd; where
    // /proc is not mounted (chroots, some containers) that cannot work, so
    // the named file is written from the start instead of failing at the end.
    if (fd_ >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) {
      unnamed_ = true;
      return;
    }
  }
  open_named();
}

void atomic_file::open_named() {
  temp_ = target_ + ".tmp-XXXXXX";
  fd_ = ::mkostemp(&temp_[0], O_CLOEXEC);
  if (fd_ < 0) {
    std::string why = errno_text();
    temp_.clear();
    throw std::runtime_error("cannot create a file beside " + target_ + ": " + why);
  }
  guard_temp(temp_);
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

atomic_file::~atomic_file() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  if (!unnamed_ && !temp_.empty() && std::strcmp(temp_to_remove, temp_.c_str()) == 0) unguard_temp();
}

void atomic_file::write(const std::string& bytes) {
  const std::string& shown = unnamed_ ? target_ : temp_;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write " + shown + ": " + errno_text());
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void atomic_file::commit() {
  const std::string shown = unnamed_ ? target_ : temp_;
  if (::fsync(fd_) != 0) throw std::runtime_error("cannot write " + shown + ": " + errno_text());
  if (unnamed_) {
    // A name for the finished file, then the rename over the target; a kill
    // between the two leaves a whole dictionary under the temporary name,
    // never a part of one.
    std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
      temp_ = target_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      if (errno != EEXIST || attempt > 100) {
        std::string why = errno_text();
        temp_.clear();
        throw std::runtime_error("cannot write " + target_ + ": " + why);
      }
    }
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + shown + ": " + errno_text());
  if (::rename(temp_.c_str(), target_.c_str()) != 0)
    throw std::runtime_error("cannot rename " + temp_ + " to " + target_ + ": " + errno_text());
  committed_ = true;
  if (!unnamed_ && std::strcmp(temp_to_remove, temp_.c_str()) == 0) unguard_temp();
}

}  // namespace vorla_common
