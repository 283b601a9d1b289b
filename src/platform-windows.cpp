// File access on Windows: wide-character names and handles.
//
// Names cross this interface as UTF-8 and reach the system as UTF-16, so any
// name the file system can hold works whatever the ANSI code page. A lone
// surrogate, which NTFS names may hold, is carried as its own three-byte
// sequence, so every name converts back exactly.

#include "platform.h"

#include "faults.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// The C runtime's own wide command-line parser, the one a wmain start-up uses.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's name for it
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env,
                              int expandwildcards, int *startinfo);

namespace platform {

namespace {

constexpr DWORD shareall =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// NOLINTNEXTLINE(performance-no-int-to-ptr): a handle crosses as an integer
HANDLE handleof(file f) { return reinterpret_cast<HANDLE>(f); }
file fileof(HANDLE h) { return reinterpret_cast<file>(h); }

using faults::call;
using faults::kind;

// Every system call goes through one of these, where a fault build may make
// it fail, with the error the system gives for such a failure. A handle is
// traced as its number: Windows keeps them within 32 bits.
kind fault(call what, const char *name, const char *path, HANDLE h) {
  return faults::fault(what, name, path,
                       static_cast<long>(fileof(h) & 0xFFFFFFFF));
}

// The kinds that change the call instead (shortened, zero, device) are made
// by the calls they fit, and fail any other as io does.
bool failed(kind k) {
  DWORD error = ERROR_IO_DEVICE;
  switch (k) {
  case kind::access:
    error = ERROR_ACCESS_DENIED;
    break;
  case kind::nospace:
    error = ERROR_DISK_FULL;
    break;
  case kind::absent:
    error = ERROR_FILE_NOT_FOUND;
    break;
  case kind::none:
  case kind::io:
  case kind::interrupted: // Windows has no such error
  case kind::shortened:
  case kind::zero:
  case kind::device:
    break;
  }
  SetLastError(error);
  return false;
}

HANDLE createfile(call what, const char *path, const wchar_t *wide,
                  DWORD access, DWORD disposition, DWORD flags) {
  const kind k = fault(what, "CreateFileW", path, nullptr);
  if (k == kind::device) // the name is a device's now
    return CreateFileW(L"NUL", access, shareall, nullptr, OPEN_EXISTING, flags,
                       nullptr);
  if (k != kind::none) {
    failed(k);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(wide, access, shareall, nullptr, disposition, flags,
                     nullptr);
}

DWORD filetype(HANDLE h) {
  const kind k = fault(call::describe, "GetFileType", nullptr, h);
  if (k != kind::none) {
    failed(k);
    return FILE_TYPE_UNKNOWN;
  }
  return GetFileType(h);
}

bool basicinfo(HANDLE h, BY_HANDLE_FILE_INFORMATION &info) {
  const kind k =
      fault(call::describe, "GetFileInformationByHandle", nullptr, h);
  return k != kind::none ? failed(k)
                         : GetFileInformationByHandle(h, &info) != 0;
}

bool idinfo(HANDLE h, FILE_ID_INFO &info) {
  const kind k =
      fault(call::identify, "GetFileInformationByHandleEx", nullptr, h);
  return k != kind::none ? failed(k)
                         : GetFileInformationByHandleEx(h, FileIdInfo, &info,
                                                        sizeof info) != 0;
}

bool readfile(HANDLE h, void *buffer, DWORD size, DWORD &got) {
  const kind k = fault(call::read, "ReadFile", nullptr, h);
  if (k == kind::shortened)
    size = (size + 1) / 2;
  else if (k != kind::none)
    return failed(k);
  return ReadFile(h, buffer, size, &got, nullptr) != 0;
}

bool writefile(HANDLE h, const void *bytes, DWORD size, DWORD &put) {
  const kind k = fault(call::write, "WriteFile", nullptr, h);
  if (k == kind::shortened)
    size = (size + 1) / 2;
  else if (k == kind::zero) {
    put = 0;
    return true;
  } else if (k != kind::none)
    return failed(k);
  return WriteFile(h, bytes, size, &put, nullptr) != 0;
}

bool seekto(HANDLE h, LARGE_INTEGER at) {
  const kind k = fault(call::cut, "SetFilePointerEx", nullptr, h);
  return k != kind::none ? failed(k)
                         : SetFilePointerEx(h, at, nullptr, FILE_BEGIN) != 0;
}

bool endfile(HANDLE h) {
  const kind k = fault(call::cut, "SetEndOfFile", nullptr, h);
  return k != kind::none ? failed(k) : SetEndOfFile(h) != 0;
}

bool closehandle(HANDLE h) {
  const kind k = fault(call::close, "CloseHandle", nullptr, h);
  return k != kind::none ? failed(k) : CloseHandle(h) != 0;
}

HANDLE stderrhandle() {
  if (faults::fault(call::describe, "GetStdHandle", nullptr,
                    static_cast<long>(STD_ERROR_HANDLE)) != kind::none) {
    failed(kind::io);
    return INVALID_HANDLE_VALUE;
  }
  return GetStdHandle(STD_ERROR_HANDLE);
}

bool consolemode(HANDLE h, DWORD &mode) {
  const kind k = fault(call::describe, "GetConsoleMode", nullptr, h);
  return k != kind::none ? failed(k) : GetConsoleMode(h, &mode) != 0;
}

void writeconsole(HANDLE h, const wchar_t *text, std::size_t count) {
  DWORD written;
  if (fault(call::write, "WriteConsoleW", nullptr, h) == kind::none)
    WriteConsoleW(h, text, static_cast<DWORD>(count), &written, nullptr);
}

// Whether units[i] and units[i + 1] are a surrogate pair: one character.
bool pairat(const wchar_t *units, std::size_t i, std::size_t count) {
  return units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < count &&
         units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
}

// Bytes that the UTF-8 form of units[0..count) takes, without a terminator.
std::size_t utf8size(const wchar_t *units, std::size_t count) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned u = units[i];
    if (u < 0x80)
      size += 1;
    else if (u < 0x800)
      size += 2;
    else if (pairat(units, i, count))
      size += 4, ++i;
    else
      size += 3;
  }
  return size;
}

// UTF-16 to UTF-8 in newly allocated memory; null when out of memory.
char *toutf8(const wchar_t *units, std::size_t count) {
  char *text = static_cast<char *>(std::malloc(utf8size(units, count) + 1));
  if (text == nullptr)
    return nullptr;
  unsigned char *at = reinterpret_cast<unsigned char *>(text);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned long c = units[i];
    if (pairat(units, i, count))
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (c < 0x80) {
      *at++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
      *at++ = static_cast<unsigned char>(0xC0 | c >> 6);
      *at++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *at++ = static_cast<unsigned char>(0xE0 | c >> 12);
      *at++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
      *at++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
      *at++ = static_cast<unsigned char>(0xF0 | c >> 18);
      *at++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
      *at++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
      *at++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
  }
  *at = '\0';
  return text;
}

// UTF-8 to UTF-16 in newly allocated memory, its length in count; null when
// out of memory. Every name given here came from toutf8 or is ASCII.
wchar_t *toutf16(const char *text, std::size_t &count) {
  const std::size_t size = std::strlen(text);
  wchar_t *units =
      static_cast<wchar_t *>(std::malloc((size + 1) * sizeof(wchar_t)));
  if (units == nullptr)
    return nullptr;
  const unsigned char *at = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = at + size;
  count = 0;
  while (at < end) {
    unsigned long c = *at++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more > 0)
      c &= 0x3F >> more;
    for (; more > 0 && at < end; --more)
      c = c << 6 | (*at++ & 0x3F);
    if (c >= 0x10000) {
      units[count++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      units[count++] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units[count++] = static_cast<wchar_t>(c);
    }
  }
  units[count] = L'\0';
  return units;
}

// Opens path for what: to open the file, or to look up what is there.
HANDLE openwide(call what, const char *path, DWORD access, DWORD disposition,
                DWORD flags) {
  std::size_t count;
  wchar_t *wide = toutf16(path, count);
  if (wide == nullptr)
    return INVALID_HANDLE_VALUE;
  const HANDLE h = createfile(what, path, wide, access, disposition, flags);
  const DWORD error = GetLastError();
  std::free(wide);
  SetLastError(error);
  return h;
}

// A split file must be a file on a disk: a name such as NUL.00.p6 that opens
// a device would swallow the track and report success.
file diskfile(HANDLE h) {
  if (h != INVALID_HANDLE_VALUE && filetype(h) != FILE_TYPE_DISK) {
    closehandle(h);
    SetLastError(ERROR_INVALID_NAME);
    return nofile;
  }
  return fileof(h);
}

} // namespace

const bool characternames = true;

char **start(int &argc, char *argv[]) {
  int wargc = 0;
  wchar_t **wargv = nullptr;
  wchar_t **wenv = nullptr;
  int startinfo = 0;
  if (__wgetmainargs(&wargc, &wargv, &wenv, 0, &startinfo) != 0 ||
      wargv == nullptr)
    return argv;
  char **args =
      static_cast<char **>(std::malloc((wargc + 1u) * sizeof(char *)));
  if (args == nullptr)
    return argv;
  for (int i = 0; i < wargc; ++i) {
    args[i] = toutf8(wargv[i], std::wcslen(wargv[i]));
    if (args[i] == nullptr)
      return argv;
  }
  args[wargc] = nullptr;
  argc = wargc;
  return args;
}

// A console shows UTF-16; a file or pipe gets the UTF-8 bytes.
void printerror(const char *line) {
  const HANDLE console = stderrhandle();
  DWORD mode;
  std::size_t count = 0;
  wchar_t *wide =
      filetype(console) == FILE_TYPE_CHAR && consolemode(console, mode)
          ? toutf16(line, count)
          : nullptr;
  if (wide != nullptr) {
    writeconsole(console, wide, count);
    writeconsole(console, L"\r\n", 2);
    std::free(wide);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

file openimage(const char *path) {
  return fileof(openwide(call::open, path, GENERIC_READ, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN));
}

long readfull(file image, unsigned char *buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!readfile(handleof(image), buffer + got, static_cast<DWORD>(size - got),
                  n))
      // A pipe ends with its writer gone.
      return GetLastError() == ERROR_BROKEN_PIPE ? static_cast<long>(got) : -1;
    if (n == 0)
      break;
    got += n;
  }
  return static_cast<long>(got);
}

// The 128-bit file id where the file system has one (ReFS file indexes are
// not unique in 64 bits), the volume serial and file index otherwise. The
// first file described picks the form for the whole run, so two handles to
// one file never get ids of two forms; a file that can't give the run's
// form can't be described. A device or pipe has no id to compare.
bool describe(file f, fileinfo &info) {
  enum class form : unsigned char { unknown, full, basic };
  static form idform = form::unknown;
  const HANDLE h = handleof(f);
  info = {};
  const DWORD type = filetype(h);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
    return false;
  if (type != FILE_TYPE_DISK)
    return true;
  BY_HANDLE_FILE_INFORMATION basic;
  if (!basicinfo(h, basic))
    return false;
  info.identified = true;
  info.directory = (basic.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.size = static_cast<std::uint64_t>(basic.nFileSizeHigh) << 32 |
              basic.nFileSizeLow;
  FILE_ID_INFO full;
  if (idform != form::basic && idinfo(h, full)) {
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof full.FileId.Identifier, "128 bits");
    std::memcpy(halves, full.FileId.Identifier, sizeof halves);
    info.id = {full.VolumeSerialNumber, halves[1], halves[0]};
    idform = form::full;
    return true;
  }
  if (idform == form::full)
    return false;
  info.id = {basic.dwVolumeSerialNumber, basic.nFileIndexHigh,
             basic.nFileIndexLow};
  idform = form::basic;
  return true;
}

lookup describepath(const char *path, fileinfo &info) {
  const HANDLE h = openwide(call::lookup, path, 0, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? lookup::absent
               : lookup::failed;
  }
  const bool known = describe(fileof(h), info) && info.identified;
  closehandle(h);
  // A name that opens a device is no place for a split file.
  return known ? lookup::found : lookup::failed;
}

file createnew(const char *path, bool &exists) {
  const HANDLE h = openwide(call::open, path, GENERIC_WRITE, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL);
  exists = h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
  return diskfile(h);
}

file openforwriting(const char *path) {
  return diskfile(openwide(call::open, path, GENERIC_WRITE, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL));
}

bool writeall(file f, const unsigned char *bytes, std::size_t size) {
  while (size > 0) {
    DWORD n = 0;
    if (!writefile(handleof(f), bytes, static_cast<DWORD>(size), n) || n == 0)
      return false;
    bytes += n;
    size -= n;
  }
  return true;
}

bool truncate(file f, std::uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return seekto(handleof(f), at) && endfile(handleof(f));
}

bool close(file f) { return closehandle(handleof(f)); }

} // namespace platform
