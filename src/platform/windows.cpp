// The platform layer on Windows. Text crosses this boundary as UTF-8; the
// wide-character API is used underneath so that non-ASCII folders work.
#include "platform/platform.h"
#include "platform/windows_text.h"

#include <windows.h>
#include <bcrypt.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdio>
#include <stdexcept>

namespace platform {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

namespace {
class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }
  HANDLE get() const { return h_; }
  HANDLE* out() { return &h_; }
  bool valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// The absolute path of a program in the system folder (System32), or ""
// when that folder is unknown. Programs are started by this path, never by
// a bare name, which Windows would look up in this program's own folder and
// the current folder first (a download folder holding a powershell.exe).
std::wstring systemProgram(const std::wstring& relativePath) {
  wchar_t folder[MAX_PATH];
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(folder, n) + L"\\" + relativePath;
}

enum class Window { normal, hidden };

// Starts `program` (an absolute path) with `arguments`. A hidden one gets no
// console window of its own and its output goes to `stdOut` when given.
bool startProgram(const std::wstring& program, const std::wstring& arguments, Window window, HANDLE stdOut,
                  PROCESS_INFORMATION& info) {
  if (program.empty()) return false;
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  DWORD flags = 0;
  if (window == Window::hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    flags = CREATE_NO_WINDOW;
  }
  if (stdOut) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdOutput = stdOut;
    startup.hStdError = nullptr;
    startup.hStdInput = nullptr;
  }
  return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, stdOut ? TRUE : FALSE, flags, nullptr,
                        nullptr, &startup, &info) != 0;
}
}  // namespace

std::string envVar(const char* name) {
  std::wstring wideName = widen(name);
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  value.resize(got);
  return narrow(value);
}

std::string dataFolderBase() {
  std::string appData = envVar("APPDATA");
  return appData.empty() ? envVar("USERPROFILE") : appData;
}

void secureRandomBytes(void* buffer, std::size_t size) {
  NTSTATUS status = BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) throw std::runtime_error("reading random bytes: BCryptGenRandom failed");
}

std::string localFullName(const std::string&) {
  // The primary DNS suffix is the system's own setting (the registry), not a
  // DNS answer; without one the name has no more labels to allow.
  wchar_t name[256];
  DWORD size = 256;
  if (!GetComputerNameExW(ComputerNameDnsFullyQualified, name, &size)) return {};
  std::string full = narrow(std::wstring(name, size));
  return full.find('.') != std::string::npos ? full : std::string();
}

void openUrl(const std::string& url) {
  PROCESS_INFORMATION info{};
  // Started normally: the shell may hand its show state on to a browser
  // that is not running yet, and a hidden one would open a hidden window.
  std::wstring arguments = L"url.dll,FileProtocolHandler \"" + widen(url) + L"\"";
  if (startProgram(systemProgram(L"rundll32.exe"), arguments, Window::normal, nullptr, info)) {
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
}

void useByteExactStdout() { _setmode(_fileno(stdout), _O_BINARY); }

// Sockets and files are handles, bounded only by memory.
namespace {
std::mutex stopMu;  // held while `stopCall` runs, so ending the watch waits for it
std::function<void()> stopCall;
std::atomic<bool> stopAsked{false};

// Windows calls it on a thread of its own. Returning FALSE leaves the event
// to the default handler, which ends the process.
BOOL WINAPI onConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  if (stopAsked.exchange(true)) return FALSE;
  std::lock_guard lock(stopMu);
  if (!stopCall) return FALSE;
  stopCall();
  return TRUE;
}
}  // namespace

// The console's control events already come on a thread of their own.
void watchStopRequests() {}

void onStopRequest(std::function<void()> stop) {
  {
    std::lock_guard lock(stopMu);
    stopCall = std::move(stop);
  }
  stopAsked = false;
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

void endStopRequests() {
  SetConsoleCtrlHandler(onConsoleControl, FALSE);
  std::lock_guard lock(stopMu);
  stopCall = nullptr;
}

std::size_t raiseOpenFileLimit() { return 0; }

void waitForEnter() {
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
  }
}

bool createFolders(const std::string& path, unsigned) {
  std::wstring wide = widen(path);
  for (std::size_t i = 1; i <= wide.size(); ++i) {
    if (i == wide.size() || wide[i] == L'\\' || wide[i] == L'/') {
      CreateDirectoryW(wide.substr(0, i).c_str(), nullptr);
    }
  }
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> readFile(const std::string& path) {
  Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string content;
  char chunk[65536];
  while (true) {
    DWORD got = 0;
    // A failed read (a region the League client keeps locked, a disk error)
    // is no content; only a read of zero bytes is the end of the file.
    if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
    if (got == 0) return content;
    content.append(chunk, got);
  }
}

bool writeFile(const std::string& path, const std::string& bytes, unsigned) {
  Handle file(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool replaceFile(const std::string& path, const std::string& bytes, unsigned) {
  // A name of our own beside the target: the rename then stays on one volume.
  unsigned char tag[6];
  secureRandomBytes(tag, sizeof tag);
  std::string temporary = path + ".";
  for (unsigned char b : tag) temporary += "0123456789abcdef"[b % 16];
  std::wstring wideTemporary = widen(temporary);
  bool ok = false;
  {
    Handle file(CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    DWORD written = 0;
    ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(file.get());
  }
  ok = ok && MoveFileExW(wideTemporary.c_str(), widen(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(wideTemporary.c_str());
  return ok;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return (last == '\\' || last == '/') ? folder + name : folder + "\\" + name;
}

std::vector<std::string> leagueInstallFolders() {
  std::vector<std::string> folders;
  for (char drive : std::string("CDEFG")) folders.push_back(std::string(1, drive) + ":\\Riot Games\\League of Legends");
  folders.push_back("C:\\Program Files\\Riot Games\\League of Legends");
  folders.push_back("C:\\Program Files (x86)\\Riot Games\\League of Legends");
  return folders;
}

std::optional<std::string> leagueClientCommandLines() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle readEnd, writeEnd;
  if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0)) return std::nullopt;
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

  // The -Command argument, quoted as the C runtime of the child expects.
  std::wstring arguments =
      L"-NoProfile -Command "
      L"\"(Get-CimInstance Win32_Process -Filter \\\"name='LeagueClientUx.exe'\\\").CommandLine\"";
  PROCESS_INFORMATION info{};
  std::wstring powershell = systemProgram(L"WindowsPowerShell\\v1.0\\powershell.exe");
  if (!startProgram(powershell, arguments, Window::hidden, writeEnd.get(), info)) return std::nullopt;
  Handle process(info.hProcess);
  CloseHandle(info.hThread);
  writeEnd.reset();

  // Read while waiting, in this thread, so that the limit also holds when a
  // grandchild keeps the pipe open after PowerShell ends.
  std::string output;
  auto drain = [&] {
    DWORD available = 0;
    char chunk[4096];
    while (PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      DWORD got = 0;
      if (!ReadFile(readEnd.get(), chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) || got == 0) return;
      output.append(chunk, got);
    }
  };
  const ULONGLONG limit = GetTickCount64() + 10000;
  bool finished = false;
  while (!finished && GetTickCount64() < limit) {
    finished = WaitForSingleObject(process.get(), 50) == WAIT_OBJECT_0;
    drain();
  }
  if (!finished) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 1000);
    return std::nullopt;
  }
  drain();
  DWORD exitCode = 1;
  GetExitCodeProcess(process.get(), &exitCode);
  if (exitCode != 0) return std::nullopt;
  return output;
}

// The process heap gives large blocks back as they are freed; compacting
// merges what is left, and releases what it can.
void returnFreeMemory() { HeapCompact(GetProcessHeap(), 0); }

}  // namespace platform
