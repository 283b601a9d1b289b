// A planted fault, for the Windows peer's own test: the tool's Windows file
// access, but opening every file without sharing its deletion. A split file
// that another process holds open, with deletion among its rights, is then
// refused; the suite's case of such a file (Peer.Run/split_file_held_open)
// must fail against it (peer_rejects_unshared_delete in
// tests/CMakeLists.txt). Built for the suite alone, as NOSHARE.EXE, never
// installed or packaged.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The one fault: the share flag the tool gives every open is no flag at all.
#undef FILE_SHARE_DELETE
#define FILE_SHARE_DELETE 0
#include "../../src/platform-windows.cpp"
