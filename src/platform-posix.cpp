// File access on POSIX systems, WASI among them: descriptors, stat and
// fstat.

#include "platform.h"

#include "faults.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t newfilemode = 0666; // less the umask

using faults::call;
using faults::kind;

// Every system call goes through one of these, where a fault build may make
// it fail. A fault fails the call as the system would, with errno set; the
// kinds that change the call instead (shortened, zero, device) are made by
// the calls they fit, and fail any other as io does.
int failed(kind k) {
  switch (k) {
  case kind::access:
    errno = EACCES;
    break;
  case kind::nospace:
    errno = ENOSPC;
    break;
  case kind::absent:
    errno = ENOENT;
    break;
  case kind::interrupted:
    errno = EINTR;
    break;
  case kind::none:
  case kind::io:
  case kind::shortened:
  case kind::zero:
  case kind::device:
    errno = EIO;
    break;
  }
  return -1;
}

int sysopen(const char *path, int flags) {
  const kind k = faults::fault(call::open, "open", path, 0);
  if (k == kind::device) // the name is a device's now
    return ::open("/dev/null", flags & ~(O_CREAT | O_EXCL));
  return k != kind::none ? failed(k) : ::open(path, flags, newfilemode);
}

int sysstat(const char *path, struct stat &st) {
  const kind k = faults::fault(call::lookup, "stat", path, 0);
  return k != kind::none ? failed(k) : ::stat(path, &st);
}

int sysfstat(int fd, struct stat &st) {
  const kind k = faults::fault(call::describe, "fstat", nullptr, fd);
  return k != kind::none ? failed(k) : ::fstat(fd, &st);
}

ssize_t sysread(int fd, void *buffer, std::size_t size) {
  const kind k = faults::fault(call::read, "read", nullptr, fd);
  if (k == kind::shortened)
    size = (size + 1) / 2;
  else if (k != kind::none)
    return failed(k);
  return ::read(fd, buffer, size);
}

ssize_t syswrite(int fd, const void *bytes, std::size_t size) {
  const kind k = faults::fault(call::write, "write", nullptr, fd);
  if (k == kind::shortened)
    size = (size + 1) / 2;
  else if (k == kind::zero)
    return 0;
  else if (k != kind::none)
    return failed(k);
  return ::write(fd, bytes, size);
}

int sysftruncate(int fd, off_t size) {
  const kind k = faults::fault(call::cut, "ftruncate", nullptr, fd);
  return k != kind::none ? failed(k) : ::ftruncate(fd, size);
}

int sysclose(int fd) {
  const kind k = faults::fault(call::close, "close", nullptr, fd);
  return k != kind::none ? failed(k) : ::close(fd);
}

void setinfo(const struct stat &st, fileinfo &info) {
  info.id = {static_cast<std::uint64_t>(st.st_dev), 0,
             static_cast<std::uint64_t>(st.st_ino)};
  info.identified = true;
  info.directory = S_ISDIR(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
}

} // namespace

// WASI names are UTF-8 strings; other POSIX systems take any bytes.
#ifdef __wasi__
const bool characternames = true;
#else
const bool characternames = false;
#endif

char **start(int &, char *argv[]) {
  // A file size limit must show up as a failed write, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  return argv;
}

void printerror(const char *line) { std::fprintf(stderr, "%s\n", line); }

file openimage(const char *path) { return sysopen(path, O_RDONLY); }

long readfull(file image, unsigned char *buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n =
        sysread(static_cast<int>(image), buffer + got, size - got);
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
  if (sysfstat(static_cast<int>(f), st) != 0)
    return false;
  setinfo(st, info);
  return true;
}

lookup describepath(const char *path, fileinfo &info) {
  struct stat st;
  if (sysstat(path, st) == 0) {
    setinfo(st, info);
    return lookup::found;
  }
  return errno == ENOENT || errno == ENOTDIR ? lookup::absent : lookup::failed;
}

file createnew(const char *path, bool &exists) {
  const int fd = sysopen(path, O_WRONLY | O_CREAT | O_EXCL);
  exists = fd < 0 && errno == EEXIST;
  return fd;
}

file openforwriting(const char *path) {
  return sysopen(path, O_WRONLY | O_CREAT);
}

bool writeall(file f, const unsigned char *bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = syswrite(static_cast<int>(f), bytes, size);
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
  return sysftruncate(static_cast<int>(f), static_cast<off_t>(size)) == 0;
}

bool close(file f) { return sysclose(static_cast<int>(f)) == 0; }

} // namespace platform
