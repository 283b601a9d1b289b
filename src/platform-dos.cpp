// File access on MS-DOS: int 21h handles.
//
// DOS has no inodes: a file is identified by its canonical name, as TRUENAME
// gives it (drive, upper case, backslashes, . and .. resolved). Every canonical
// name seen is kept once in a table, and its place there is the file's id.
// The image is opened deny-write, so that where SHARE or a network redirector
// is loaded, the image reached under another name can't be opened for writing.

#include "platform.h"

#include "dos/dos.h"
#include "faults.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

using dos::near;
using dos::registers;

// Services, for AH, and their subfunctions, for AL.
constexpr std::uint16_t create = 0x5B00; // create new: fails if it exists
constexpr std::uint16_t openread = 0x3D00;
constexpr std::uint16_t openwrite = 0x3D01;
constexpr std::uint16_t denywrite = 0x0020; // a sharing mode, or'ed in
constexpr std::uint16_t closehandle = 0x3E00;
constexpr std::uint16_t readhandle = 0x3F00;
constexpr std::uint16_t writehandle = 0x4000; // of 0 bytes: cuts the file there
constexpr std::uint16_t seekset = 0x4200;
constexpr std::uint16_t seekcur = 0x4201;
constexpr std::uint16_t seekend = 0x4202;
constexpr std::uint16_t attributes = 0x4300;
constexpr std::uint16_t deviceinfo = 0x4400;
constexpr std::uint16_t truename = 0x6000;

constexpr std::uint16_t filenotfound = 2;
constexpr std::uint16_t pathnotfound = 3;
constexpr std::uint16_t fileexists = 0x50;
constexpr std::uint16_t isdevice = 0x80; // in the device information word
constexpr std::uint16_t directoryattribute = 0x10;
constexpr std::uint16_t stderrhandle = 2;

constexpr int maxnames = 80;
constexpr std::size_t namebytes = 128;
char names[maxnames][namebytes];
int namecount;

// The id of each open handle's file, set by every open: an index into names,
// or -1 where the file has no canonical name, and once the handle is closed.
constexpr int maxhandles = 256;
short handleid[maxhandles];

constexpr std::uint16_t generalfailure = 0x1F;
constexpr std::uint16_t accessdenied = 5;

using faults::call;

// Every DOS call goes through here, where a fault build may make it fail as
// DOS would: a full disk shows as a write of fewer bytes than asked. The
// call does what, on path where it names one.
#ifndef TRAKCUT_FAULTS
inline bool dosfunction(registers &r, call, const char * = nullptr) {
  return dos::int21(r);
}
#else
bool dosfunction(registers &r, call what, const char *path = nullptr) {
  static const char digits[] = "0123456789ABCDEF";
  const unsigned service = r.ax >> 8;
  const char name[] = {
      'i', 'n', 't', '2', '1', '/', digits[service >> 4], digits[service & 15],
      '\0'};
  std::uint16_t error = generalfailure;
  switch (faults::fault(what, name, path, r.bx)) {
  case faults::kind::none:
    return dos::int21(r);
  case faults::kind::device: // the name is a device's now
    if ((r.ax & 0xFF00) != (openread & 0xFF00))
      r.ax = openwrite; // a create opens the device for writing
    r.dx = near("NUL");
    return dos::int21(r);
  case faults::kind::shortened:
    r.cx = static_cast<std::uint16_t>((r.cx + 1) / 2);
    return dos::int21(r);
  case faults::kind::zero:
  case faults::kind::nospace:
    r.ax = 0; // nothing written, no error: how DOS tells of a full disk
    return true;
  case faults::kind::access:
    error = accessdenied;
    break;
  case faults::kind::absent:
    error = filenotfound;
    break;
  case faults::kind::io:
  case faults::kind::interrupted: // DOS has no such error
    break;
  }
  r.ax = error;
  return false;
}
#endif

// The index of path's canonical name in names, or -1 where it has none.
int canonical(const char *path) {
  char name[namebytes] = {};
  registers r = {truename, 0, 0, 0, near(path), near(name)};
  if (!dosfunction(r, call::identify, path))
    return -1;
  for (int i = 0; i < namecount; ++i)
    if (std::memcmp(names[i], name, namebytes) == 0)
      return i;
  if (namecount == maxnames)
    return -1;
  std::memcpy(names[namecount], name, namebytes);
  return namecount++;
}

bool closed(std::uint16_t handle) {
  registers r = {closehandle, handle, 0, 0, 0, 0};
  return dosfunction(r, call::close);
}

bool chardevice(std::uint16_t handle, bool &device) {
  registers r = {deviceinfo, handle, 0, 0, 0, 0};
  if (!dosfunction(r, call::describe))
    return false;
  device = (r.dx & isdevice) != 0;
  return true;
}

// Opens path with the service and mode in ax; the handle, or nofile with
// the error code in error.
file opened(const char *path, std::uint16_t ax, std::uint16_t &error) {
  registers r = {ax, 0, 0, near(path), 0, 0};
  if (!dosfunction(r, call::open, path)) {
    error = r.ax;
    return nofile;
  }
  if (r.ax >= maxhandles) { // DOS's handle table has 255 places at most
    closed(r.ax);
    error = 0;
    return nofile;
  }
  handleid[r.ax] = static_cast<short>(canonical(path));
  return r.ax;
}

// A split file must be a file on a disk: a name such as NUL.00.p6 that opens
// a device would swallow the track and report success.
file diskfile(file f) {
  bool device = true;
  if (f != nofile &&
      (!chardevice(static_cast<std::uint16_t>(f), device) || device)) {
    close(f);
    return nofile;
  }
  return f;
}

// Moves the handle's file position: a seek that does what.
bool seek(std::uint16_t handle, std::uint16_t ax, std::uint32_t offset,
          std::uint32_t &at, call what) {
  registers r = {ax,
                 handle,
                 static_cast<std::uint16_t>(offset >> 16),
                 static_cast<std::uint16_t>(offset),
                 0,
                 0};
  if (!dosfunction(r, what))
    return false;
  at = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
  return true;
}

// Writes bytes with one call: the count written, or -1 on an error.
long writeonce(std::uint16_t handle, const unsigned char *bytes,
               std::uint16_t size) {
  registers r = {writehandle, handle, size, near(bytes), 0, 0};
  return dosfunction(r, size > 0 ? call::write : call::cut) ? r.ax : -1;
}

} // namespace

const bool characternames = false;

char **start(int &, char *argv[]) { return argv; }

void printerror(const char *line) {
  // Every argument fits in the 127-byte command tail, so the line does here.
  char text[512];
  std::size_t size = 0;
  while (line[size] != '\0' && size < sizeof text - 2)
    text[size] = line[size], ++size;
  text[size++] = '\r';
  text[size++] = '\n';
  // Nothing is left to tell of a message that can't be written.
  static_cast<void>(
      writeall(stderrhandle, reinterpret_cast<unsigned char *>(text), size));
}

file openimage(const char *path) {
  std::uint16_t error;
  return opened(path, openread | denywrite, error);
}

long readfull(file image, unsigned char *buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    registers r = {readhandle,
                   static_cast<std::uint16_t>(image),
                   static_cast<std::uint16_t>(size - got),
                   near(buffer + got),
                   0,
                   0};
    if (!dosfunction(r, call::read))
      return -1;
    if (r.ax == 0)
      break;
    got += r.ax;
  }
  return static_cast<long>(got);
}

bool describe(file f, fileinfo &info) {
  const auto handle = static_cast<std::uint16_t>(f);
  info = {};
  bool device;
  if (!chardevice(handle, device))
    return false;
  if (device)
    return true;
  std::uint32_t at, size, back;
  if (handle >= maxhandles || handleid[handle] < 0 ||
      !seek(handle, seekcur, 0, at, call::describe) ||
      !seek(handle, seekend, 0, size, call::describe) ||
      !seek(handle, seekset, at, back, call::describe))
    return false;
  info.id = {0, 0, static_cast<std::uint64_t>(handleid[handle])};
  info.identified = true;
  info.size = size;
  return true;
}

lookup describepath(const char *path, fileinfo &info) {
  info = {};
  registers r = {attributes, 0, 0, near(path), 0, 0};
  if (!dosfunction(r, call::lookup, path))
    return r.ax == filenotfound || r.ax == pathnotfound ? lookup::absent
                                                        : lookup::failed;
  if ((r.cx & directoryattribute) != 0) {
    const int id = canonical(path);
    info = {{0, 0, static_cast<std::uint64_t>(id)}, true, true, 0};
    return id < 0 ? lookup::failed : lookup::found;
  }
  // A name that opens a device is no place for a split file.
  std::uint16_t error;
  const file f = opened(path, openread, error);
  const bool known = f != nofile && describe(f, info) && info.identified;
  if (f != nofile && !close(f))
    return lookup::failed;
  return known ? lookup::found : lookup::failed;
}

file createnew(const char *path, bool &exists) {
  std::uint16_t error = 0;
  const file f = opened(path, create, error);
  exists = f == nofile && error == fileexists;
  return diskfile(f);
}

file openforwriting(const char *path) {
  std::uint16_t error = 0;
  file f = opened(path, openwrite | denywrite, error);
  if (f == nofile && error == filenotfound)
    f = opened(path, create, error);
  return diskfile(f);
}

bool writeall(file f, const unsigned char *bytes, std::size_t size) {
  while (size > 0) {
    const long n = writeonce(static_cast<std::uint16_t>(f), bytes,
                             static_cast<std::uint16_t>(size));
    if (n <= 0)
      return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool truncate(file f, std::uint64_t size) {
  const auto handle = static_cast<std::uint16_t>(f);
  std::uint32_t at;
  return size <= 0xFFFFFFFFu &&
         seek(handle, seekset, static_cast<std::uint32_t>(size), at,
              call::cut) &&
         writeonce(handle, nullptr, 0) == 0;
}

bool close(file f) {
  const auto handle = static_cast<std::uint16_t>(f);
  if (handle < maxhandles)
    handleid[handle] = -1;
  return closed(handle);
}

} // namespace platform

#ifdef TRAKCUT_FAULTS
// More than a line of DOS's shell can set (127 bytes, SET and the name
// included) is read whole; longer is cut, ended by "...", and so refused.
const char *faults::environment(const char *variable) {
  static char value[128];
  constexpr char cut[] = "...";
  const long length = dos::getenv(variable, value, sizeof value);
  if (length < 0)
    return nullptr;
  if (std::strlen(value) < static_cast<std::size_t>(length))
    std::memcpy(value + sizeof value - sizeof cut, cut, sizeof cut);
  return value;
}

namespace {

// Straight to DOS, past the fault points. (A write of no bytes would cut a
// file.)
void errorout(const char *text, std::size_t size) {
  dos::registers r = {platform::writehandle,
                      platform::stderrhandle,
                      static_cast<std::uint16_t>(size),
                      dos::near(text),
                      0,
                      0};
  if (size > 0)
    dos::int21(r);
}

} // namespace

// A line ends with CR LF, as DOS's own text does.
void faults::writeerror(const char *text, std::size_t size) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i)
    if (i == size || text[i] == '\n') {
      errorout(text + start, i - start);
      if (i < size)
        errorout("\r\n", 2);
      start = i + 1;
    }
}
#endif
