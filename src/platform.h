// The file access trakcut needs, one implementation per platform:
// platform-posix.cpp (POSIX systems and WASI), platform-windows.cpp and
// platform-dos.cpp (MS-DOS), chosen by the build.
//
// Names are UTF-8 (on POSIX systems and DOS, bytes as the system gives
// them). Every call reports failure by its result and never ends the process.

#ifndef TRAKCUT_PLATFORM_H
#define TRAKCUT_PLATFORM_H

#include <cstddef>
#include <cstdint>

namespace platform {

// An open file: a descriptor on POSIX systems, a handle on Windows and on
// MS-DOS.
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

// Writes line and the platform's line end to standard error.
void printerror(const char *line);

file openimage(const char *path);

// Reads until size bytes or the end, so that less than size means the end;
// the count read, or -1 on an error.
long readfull(file image, unsigned char *buffer, std::size_t size);

bool describe(file f, fileinfo &info);

enum class lookup : unsigned char { absent, found, failed };

// What is at path, following links, as describe tells of an open file;
// absent only when nothing is there.
lookup describepath(const char *path, fileinfo &info);

// Creates a new file for writing, failing when the name exists (then exists
// is set).
file createnew(const char *path, bool &exists);

// Opens a file for writing, creating it if needed, never truncating.
file openforwriting(const char *path);

bool writeall(file f, const unsigned char *bytes, std::size_t size);
bool truncate(file f, std::uint64_t size);
bool close(file f);

} // namespace platform

#endif
