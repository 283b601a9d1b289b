// trakcut: cut a disk image into one raw file per track.
//
// trakcut dskfile spltfile reads the first 35 tracks of 4096 bytes from
// dskfile and writes track n to the file <prefix><nn>.p6, where the prefix is
// at most the first four bytes of spltfile. Bytes past the end of the image
// are written as 0xFF. Nothing is printed on success; every failure is one
// line on standard error and exit status 1.

#include "platform.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *command = "trakcut";
constexpr std::size_t tracksize = 4096;
constexpr int trackcount = 35;
constexpr std::size_t imagebytes = tracksize * trackcount;
constexpr std::size_t maxprefix = 4;
constexpr std::size_t numberdigits = 2;
constexpr char ending[] = ".p6";
constexpr std::size_t namesize = maxprefix + numberdigits + sizeof ending;
constexpr unsigned char pad = 0xFF;
// The tracks the image buffer holds: all of them, so that one read takes the
// image whole, except where the build sets fewer (DOS, where code, data and
// stack share one 64 KiB segment, reads a track at a time).
#ifndef TRAKCUT_TRACKS_AHEAD
#define TRAKCUT_TRACKS_AHEAD trackcount
#endif
constexpr std::size_t readahead = tracksize * TRAKCUT_TRACKS_AHEAD;

static_assert(imagebytes == 143360, "35 tracks of 4096 bytes");
static_assert(trackcount <= 100, "track numbers have two digits");
static_assert(readahead >= tracksize && readahead <= imagebytes &&
                  readahead % tracksize == 0,
              "the image buffer holds whole tracks, at least one");

unsigned char imagebuffer[readahead];

// "trakcut: <what> '<name>'" in newly allocated memory; null when out of
// memory.
char *messageline(const char *what, const char *name) {
  const char *const parts[] = {command, ": ", what, " '", name, "'"};
  std::size_t size = 1;
  for (const char *part : parts)
    size += std::strlen(part);
  char *line = static_cast<char *>(std::malloc(size));
  if (line == nullptr)
    return nullptr;
  char *at = line;
  for (const char *part : parts) {
    const std::size_t length = std::strlen(part);
    std::memcpy(at, part, length);
    at += length;
  }
  *at = '\0';
  return line;
}

// Prints "trakcut: <what> '<name>'", or the bare text when there is no name,
// and ends the run with status 1.
[[noreturn]] void fail(const char *what, const char *name = nullptr) {
  char *line = name != nullptr ? messageline(what, name) : nullptr;
  platform::printerror(line != nullptr ? line : what);
  std::free(line);
  std::exit(EXIT_FAILURE);
}

// Writes the two-digit track number and the ending behind the prefix, which
// takes the name's first numberat bytes.
void setnumber(char *name, std::size_t numberat, int track) {
  char *at = name + numberat;
  *at++ = static_cast<char>('0' + track / 10);
  *at++ = static_cast<char>('0' + track % 10);
  std::memcpy(at, ending, sizeof ending);
}

bool continuationbyte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Length of the name prefix: spltfile up to its first maxprefix bytes, or,
// where names are characters, up to the last whole character within them.
std::size_t prefixlength(const char *spltfile) {
  std::size_t length = 0;
  while (length < maxprefix && spltfile[length] != '\0')
    ++length;
  if (platform::characternames)
    while (length > 0 && continuationbyte(spltfile[length]))
      --length;
  return length;
}

// The image, read into imagebuffer as far ahead as it holds: on most
// platforms all 35 tracks in one read, so that a read error stops the run
// before any split file is touched.
struct reader {
  platform::file file;
  const char *name;
  std::size_t next; // where in the buffer the next track starts
  bool ended;
};

// The next track of the image, padded with 0xFF once the image has ended,
// after which it is never read again. A read error ends the run; the end
// does not.
const unsigned char *nexttrack(reader &img) {
  if (img.next == readahead) {
    std::size_t got = 0;
    if (!img.ended) {
      const long n = platform::readfull(img.file, imagebuffer, readahead);
      if (n < 0)
        fail("Can't read dskfile", img.name);
      got = static_cast<std::size_t>(n);
      img.ended = got < readahead;
    }
    std::memset(imagebuffer + got, pad, readahead - got);
    img.next = 0;
  }
  const unsigned char *track = imagebuffer + img.next;
  img.next += tracksize;
  return track;
}

bool samefile(const platform::fileinfo &a, const platform::fileinfo &b) {
  return a.identified && b.identified && a.id == b.id;
}

// What no split file may be: the image, nor a split file under an earlier
// name. Before the writes, splits[n] is what split name n was found to be
// (nothing, where it was absent); once split file n is open, the file it
// opened.
struct guard {
  platform::fileinfo image;
  platform::fileinfo splits[trackcount];
};

// Keeps info as what split file n, name, is, or stops the run where that is
// the image or a split file under an earlier name.
void claim(guard &taken, int n, const char *name,
           const platform::fileinfo &info) {
  if (samefile(info, taken.image))
    fail("Can't overwrite dskfile with spltfile", name);
  for (int m = 0; m < n; ++m)
    if (samefile(info, taken.splits[m]))
      fail("Can't open spltfile", name);
  taken.splits[n] = info;
}

// Opens split file n, name, for writing, without truncating it, and keeps
// what it is in taken. A name that was absent when checked is created
// exclusively: a new file can't be the image, nor an earlier split file. Any
// other file is identified through the open file itself, so a link to the
// image or to an earlier split file made since the check is caught too.
platform::file opensplit(const char *name, int n, bool absent, guard &taken,
                         std::uint64_t &oldsize) {
  platform::file split = platform::nofile;
  if (absent) {
    bool exists = false;
    split = platform::createnew(name, exists);
    if (split == platform::nofile && !exists)
      fail("Can't open spltfile", name);
  }
  const bool created = split != platform::nofile;
  if (!created)
    split = platform::openforwriting(name);
  platform::fileinfo info;
  if (split == platform::nofile || !platform::describe(split, info))
    fail("Can't open spltfile", name);
  if (created)
    taken.splits[n] = info;
  else
    claim(taken, n, name, info);
  oldsize = info.size;
  return split;
}

// Writes the track over the start of split file n, name, and cuts off
// whatever an older, longer file had behind it.
void writetrack(const char *name, int n, bool absent, guard &taken,
                const unsigned char *track) {
  std::uint64_t oldsize;
  const platform::file split = opensplit(name, n, absent, taken, oldsize);
  const bool written =
      platform::writeall(split, track, tracksize) &&
      (oldsize <= tracksize || platform::truncate(split, tracksize));
  if (!platform::close(split) || !written)
    fail("Can't write spltfile", name);
}

} // namespace

int main(int argc, char *argv[]) {
  char name[namesize] = {};
  char **args = platform::start(argc, argv);
  if (argc <= 2)
    fail("Usage: trakcut dskfile spltfile");
  const char *dskfile = args[1];
  const char *spltfile = args[2];

  const std::size_t prefix = prefixlength(spltfile);
  std::memcpy(name, spltfile, prefix);

  const platform::file image = platform::openimage(dskfile);
  static guard taken; // nothing found yet; off DOS's small stack
  if (image == platform::nofile || !platform::describe(image, taken.image) ||
      taken.image.directory)
    fail("Can't open dskfile", dskfile);

  // No split file may be the image, nor another split file, under whatever
  // name it is reached. A name that can't be checked stops the run before
  // anything is written.
  bool absent[trackcount];
  for (int n = 0; n < trackcount; ++n) {
    setnumber(name, prefix, n);
    platform::fileinfo info;
    const platform::lookup found = platform::describepath(name, info);
    if (found == platform::lookup::failed)
      fail("Can't open spltfile", name);
    if (found == platform::lookup::found)
      claim(taken, n, name, info);
    absent[n] = found == platform::lookup::absent;
  }

  reader img = {image, dskfile, readahead, false}; // nothing read yet
  for (int n = 0; n < trackcount; ++n) {
    const unsigned char *track = nexttrack(img);
    setnumber(name, prefix, n);
    writetrack(name, n, absent[n], taken, track);
  }

  if (!platform::close(image))
    fail("Can't read dskfile", dskfile);
  return EXIT_SUCCESS;
}
