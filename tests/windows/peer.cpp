// PEER.EXE, the suite's helper on Windows: another process beside the tool.
//
//   peer pipe IMAGE TOOL PREFIX
//     makes a named pipe, starts TOOL \\.\pipe\NAME PREFIX, writes the bytes
//     of the file IMAGE into the pipe and closes it.
//   peer hold FILE TOOL ARGUMENT...
//     opens FILE for reading, writing and deleting, sharing all three, and
//     keeps it open while TOOL ARGUMENT... runs.
//
// Exits with the tool's exit status, or 125 with a line on standard error
// when it can't do its part.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int failure = 125;
constexpr DWORD shareall =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "peer: %s (error %lu)\n", what,
               static_cast<unsigned long>(GetLastError()));
  std::exit(failure);
}

// One argument of a command line, quoted as the C runtime reads it back.
std::wstring quoted(const std::wstring &word) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

// Starts the tool with words, its standard handles this process's own.
PROCESS_INFORMATION start(const std::vector<std::wstring> &words) {
  std::wstring line;
  for (const auto &word : words)
    line += (line.empty() ? L"" : L" ") + quoted(word);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (const HANDLE h :
       {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(words[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &process))
    fail("can't start the tool");
  CloseHandle(process.hThread);
  return process;
}

int finish(const PROCESS_INFORMATION &process) {
  DWORD status = failure;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &status))
    fail("can't wait for the tool");
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

std::string readall(const wchar_t *path) {
  const HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    fail("can't open the image");
  std::string bytes;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(h, block, sizeof block, &got, nullptr) && got > 0)
    bytes.append(block, got);
  CloseHandle(h);
  return bytes;
}

// Waits for an overlapped call on h to end; false where the tool ended first
// or the call failed.
bool waitfor(HANDLE h, OVERLAPPED &pending, const PROCESS_INFORMATION &tool,
             DWORD &count) {
  const HANDLE events[] = {pending.hEvent, tool.hProcess};
  if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
    CancelIo(h);
    GetOverlappedResult(h, &pending, &count, TRUE);
    return false;
  }
  return GetOverlappedResult(h, &pending, &count, FALSE) != 0;
}

// The tool reads the image from a pipe whose writer then goes away, as a
// pipe from another program ends.
int pipe(const wchar_t *image, const wchar_t *tool, const wchar_t *prefix) {
  const std::string bytes = readall(image);
  const std::wstring name =
      L"\\\\.\\pipe\\trakcut-peer-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeW(name.c_str(),
                       PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED |
                           FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       1, 65536, 0, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE)
    fail("can't make the pipe");
  OVERLAPPED pending = {};
  pending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const PROCESS_INFORMATION process = start({tool, name, prefix});
  DWORD count = 0;
  bool connected = ConnectNamedPipe(server, &pending) != 0;
  if (!connected && GetLastError() == ERROR_PIPE_CONNECTED)
    connected = true;
  else if (!connected && GetLastError() == ERROR_IO_PENDING)
    connected = waitfor(server, pending, process, count);
  if (connected) {
    ResetEvent(pending.hEvent);
    // The tool may stop reading before the end; then it is gone.
    if (WriteFile(server, bytes.data(), static_cast<DWORD>(bytes.size()),
                  nullptr, &pending) ||
        GetLastError() == ERROR_IO_PENDING)
      waitfor(server, pending, process, count);
    FlushFileBuffers(server);
  }
  CloseHandle(server);
  CloseHandle(pending.hEvent);
  return finish(process);
}

// The tool runs while another process has file open. It asks for deletion
// too: only then is a tool that opens the file without sharing its deletion
// refused, as it would be beside a program that may delete or rename it.
int hold(const wchar_t *file, const std::vector<std::wstring> &words) {
  const HANDLE h = CreateFileW(file, GENERIC_READ | GENERIC_WRITE | DELETE,
                               shareall, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    fail("can't open the file to hold");
  const int status = finish(start(words));
  CloseHandle(h);
  return status;
}

} // namespace

int wmain(int argc, wchar_t *argv[]) {
  if (argc == 5 && std::wcscmp(argv[1], L"pipe") == 0)
    return pipe(argv[2], argv[3], argv[4]);
  if (argc >= 4 && std::wcscmp(argv[1], L"hold") == 0)
    return hold(argv[2], std::vector<std::wstring>(argv + 3, argv + argc));
  std::fprintf(stderr, "usage: peer pipe IMAGE TOOL PREFIX | "
                       "peer hold FILE TOOL ARGUMENT...\n");
  return failure;
}
