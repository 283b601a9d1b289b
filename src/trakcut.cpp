// trakcut: cut a disk image into one raw file per track.
//
// trakcut dskfile spltfile reads the first 35 tracks of 4096 bytes from
// dskfile and writes track n to the file <prefix><nn>.p6, where the prefix is
// at most the first four bytes of spltfile. Bytes past the end of the image
// are written as 0xFF. Nothing is printed on success; every failure is one
// line on standard error and exit status 1.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <sys/stat.h>
#endif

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

static_assert(imagebytes == 143360, "35 tracks of 4096 bytes");
static_assert(trackcount <= 100, "track numbers have two digits");

// Prints "trakcut: <what> '<name>'", or the bare text when there is no name,
// and ends the run with status 1.
[[noreturn]] void fail(const char *what, const char *name = nullptr) {
  if (name != nullptr)
    std::fprintf(stderr, "%s: %s '%s'\n", command, what, name);
  else
    std::fprintf(stderr, "%s\n", what);
  std::exit(EXIT_FAILURE);
}

// Where a file lives: two names with equal ids are the same file.
#ifdef _WIN32
struct fileid {
  DWORD volume;
  DWORD indexhigh;
  DWORD indexlow;
  bool directory;
};

bool idofhandle(HANDLE handle, fileid &id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE ||
      !GetFileInformationByHandle(handle, &info))
    return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
  return true;
}

bool idofstream(std::FILE *stream, fileid &id) {
  return idofhandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))),
                    id);
}

bool idofpath(const char *path, fileid &id) {
  const HANDLE handle = CreateFileA(
      path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool found = idofhandle(handle, id);
  if (handle != INVALID_HANDLE_VALUE)
    CloseHandle(handle);
  return found;
}

bool sameid(const fileid &a, const fileid &b) {
  return a.volume == b.volume && a.indexhigh == b.indexhigh &&
         a.indexlow == b.indexlow;
}
#else
struct fileid {
  dev_t device;
  ino_t inode;
  bool directory;
};

fileid idofstat(const struct stat &st) {
  return {st.st_dev, st.st_ino, S_ISDIR(st.st_mode)};
}

bool idofstream(std::FILE *stream, fileid &id) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0)
    return false;
  id = idofstat(st);
  return true;
}

// Follows symbolic links: a link to the image would be written through.
bool idofpath(const char *path, fileid &id) {
  struct stat st;
  if (stat(path, &st) != 0)
    return false;
  id = idofstat(st);
  return true;
}

bool sameid(const fileid &a, const fileid &b) {
  return a.device == b.device && a.inode == b.inode;
}
#endif

// Writes the two-digit track number and the ending behind the prefix.
void setnumber(char *name, std::size_t prefixlength, int track) {
  char *at = name + prefixlength;
  *at++ = static_cast<char>('0' + track / 10);
  *at++ = static_cast<char>('0' + track % 10);
  std::memcpy(at, ending, sizeof ending);
}

// Length of the name prefix: spltfile up to its first maxprefix bytes.
std::size_t prefixlength(const char *spltfile) {
  std::size_t length = 0;
  while (length < maxprefix && spltfile[length] != '\0')
    ++length;
  return length;
}

// Fills track with the next tracksize bytes of the image, padded with 0xFF
// once the image has ended. A read error ends the run; the end does not.
void readtrack(std::FILE *image, const char *dskfile, unsigned char *track,
               bool &ended) {
  std::size_t got = 0;
  if (!ended) {
    got = std::fread(track, 1, tracksize, image);
    if (got < tracksize) {
      if (std::ferror(image))
        fail("Can't read dskfile", dskfile);
      ended = true;
    }
  }
  std::memset(track + got, pad, tracksize - got);
}

void writetrack(const char *name, const unsigned char *track) {
  std::FILE *split = std::fopen(name, "wb");
  if (split == nullptr)
    fail("Can't open spltfile", name);
  // The track is written in one piece: a stream buffer would only copy it.
  std::setvbuf(split, nullptr, _IONBF, 0);
  const bool written = std::fwrite(track, 1, tracksize, split) == tracksize &&
                       std::fflush(split) == 0;
  if (std::fclose(split) != 0 || !written)
    fail("Can't write spltfile", name);
}

} // namespace

int main(int argc, char *argv[]) {
  char name[namesize] = {};
  if (argc <= 2)
    fail("Usage: trakcut dskfile spltfile");
  const char *dskfile = argv[1];
  const char *spltfile = argv[2];

  const std::size_t prefix = prefixlength(spltfile);
  std::memcpy(name, spltfile, prefix);

#ifndef _WIN32
  // A file size limit must show up as a failed write, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
#endif

  std::FILE *image = std::fopen(dskfile, "rb");
  fileid imageid;
  if (image == nullptr || !idofstream(image, imageid) || imageid.directory)
    fail("Can't open dskfile", dskfile);

  // No split file may be the image itself, under whatever name it is reached.
  for (int n = 0; n < trackcount; ++n) {
    setnumber(name, prefix, n);
    fileid splitid;
    if (idofpath(name, splitid) && sameid(splitid, imageid))
      fail("Can't overwrite dskfile with spltfile", name);
  }

  unsigned char track[tracksize];
  bool ended = false;
  for (int n = 0; n < trackcount; ++n) {
    readtrack(image, dskfile, track, ended);
    setnumber(name, prefix, n);
    writetrack(name, track);
  }

  if (std::fclose(image) != 0)
    fail("Can't read dskfile", dskfile);
  return EXIT_SUCCESS;
}
