// File access on POSIX systems: descriptors, stat and fstat.

#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t newfilemode = 0666; // less the umask

void fill(const struct stat &st, fileinfo &info) {
  info.id = {static_cast<std::uint64_t>(st.st_dev), 0,
             static_cast<std::uint64_t>(st.st_ino)};
  info.identified = true;
  info.directory = S_ISDIR(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
}

} // namespace

const bool characternames = false;

char **start(int &, char *argv[]) {
  // A file size limit must show up as a failed write, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  return argv;
}

void printerror(const char *command, const char *what, const char *name) {
  if (name == nullptr)
    std::fprintf(stderr, "%s\n", what);
  else
    std::fprintf(stderr, "%s: %s '%s'\n", command, what, name);
}

file openimage(const char *path) { return ::open(path, O_RDONLY); }

long readsome(file image, unsigned char *buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(static_cast<int>(image), buffer + got, size - got);
    if (n == 0)
      break;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return -1;
    }
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

bool describe(file f, fileinfo &info) {
  struct stat st;
  if (::fstat(static_cast<int>(f), &st) != 0)
    return false;
  fill(st, info);
  return true;
}

lookup find(const char *path, fileinfo &info) {
  struct stat st;
  if (::stat(path, &st) == 0) {
    fill(st, info);
    return lookup::found;
  }
  return errno == ENOENT || errno == ENOTDIR ? lookup::absent : lookup::failed;
}

file createsplit(const char *path, bool &exists) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, newfilemode);
  exists = fd < 0 && errno == EEXIST;
  return fd;
}

file opensplit(const char *path) {
  return ::open(path, O_WRONLY | O_CREAT, newfilemode);
}

bool writeall(file f, const unsigned char *bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(f), bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool truncate(file f, std::uint64_t size) {
  return ::ftruncate(static_cast<int>(f), static_cast<off_t>(size)) == 0;
}

bool close(file f) { return ::close(static_cast<int>(f)) == 0; }

} // namespace platform
