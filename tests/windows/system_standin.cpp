// Stands in for a program of the Windows system folder (powershell.exe,
// rundll32.exe) inside a test's own Wine prefix, so a Linux test can see how
// pickwire.exe starts it.
//
// Each run appends to "<its file name>.calls" beside itself one JSON line:
//   {"path": its own path, "args": [arguments after the program], "hidden": bool}
// where "hidden" means it was asked to start with SW_HIDE.
// As powershell.exe it accepts exactly the arguments of the client process
// listing and then prints "standin-output.txt" from beside itself; other
// arguments make it print nothing and end with status 1, as a failed run.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows_text.h"

namespace {

using platform::narrow;

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

int main() {
  wchar_t ownPath[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, ownPath, MAX_PATH);
  std::string path = narrow(std::wstring(ownPath, length));
  std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  std::string name = lowerCase(path.substr(folder.size()));

  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(narrow(argv[i]));
  LocalFree(argv);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_HIDE;

  nlohmann::json call{{"path", path}, {"args", args}, {"hidden", hidden}};
  std::ofstream(folder + name + ".calls", std::ios::app) << call.dump() << "\n";

  if (name != "powershell.exe") return 0;
  const std::vector<std::string> listing = {
      "-NoProfile", "-Command", "(Get-CimInstance Win32_Process -Filter \"name='LeagueClientUx.exe'\").CommandLine"};
  if (args != listing) return 1;
  _setmode(_fileno(stdout), _O_BINARY);  // the text as it is, line ends included
  std::ifstream output(folder + "standin-output.txt", std::ios::binary);
  std::ostringstream bytes;
  bytes << output.rdbuf();
  std::cout << bytes.str() << std::flush;
  return 0;
}
