// The file access trakcut needs, one implementation per platform:
// platform-posix.cpp, platform-windows.cpp and platform-dos.cpp, chosen by
// the build.
//
// Names are UTF-8 (on POSIX systems, bytes as the system gives them). Every
// call reports failure by its result and never ends the process.

#ifndef TRAKCUT_PLATFORM_H
#define TRAKCUT_PLATFORM_H

#include <cstddef>
#include <cstdint>

namespace platform {

// An open file: a descriptor on POSIX systems, a handle on Windows.
using file = std::intptr_t;
constexpr file nofile = -1;

// Where a file lives: two files with equal ids are the same file.
struct fileid {
  std::uint64_t volume;
  std::uint64_t high;
  std::uint64_t low;
};

inline bool operator==(const fileid &a, const fileid &b) {
  return a.volume == b.volume && a.high == b.high && a.low == b.low;
}

struct fileinfo {
  fileid id;
  bool identified; // false for a device or pipe that has no id to compare
  bool directory;
  std::uint64_t size;
};

// Whether a name prefix may only end between whole UTF-8 characters: true
// where the system stores names as characters, not bytes.
extern const bool characternames;

// Sets the process up for a run and gives its arguments as UTF-8, with their
// count in argc.
char **start(int &argc, char *argv[]);

// Writes one line to standard error, with the platform's line end:
// "<command>: <what> '<name>'", or what alone when name is null.
void printerror(const char *command, const char *what, const char *name);

file openimage(const char *path);

// The buffer the image is read into, as much of it at once as memory allows:
// size is set to a whole number of units, at least one, and at most wanted.
unsigned char *imagebuffer(std::size_t wanted, std::size_t unit,
                           std::size_t &size);

// imagebuffer for a platform whose buffer holds capacity bytes.
template <std::size_t capacity>
unsigned char *fixedbuffer(std::size_t wanted, std::size_t unit,
                           std::size_t &size) {
  static unsigned char buffer[capacity];
  size = (wanted < capacity ? wanted : capacity) / unit * unit;
  return buffer;
}

// Reads until size bytes or the end; the count read, or -1 on an error.
long readsome(file image, unsigned char *buffer, std::size_t size);

bool describe(file f, fileinfo &info);

enum class lookup : unsigned char { absent, found, failed };

// What is at path, following links; absent only when nothing is there.
lookup find(const char *path, fileinfo &info);

// Creates a new split file, failing when the name exists (then exists is set).
file createsplit(const char *path, bool &exists);

// Opens a split file for writing, creating it if needed, never truncating.
file opensplit(const char *path);

bool writeall(file f, const unsigned char *bytes, std::size_t size);
bool truncate(file f, std::uint64_t size);
bool close(file f);

} // namespace platform

#endif
