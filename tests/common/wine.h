#pragma once
// Running the Windows build under Wine: one way to find Wine, the Windows
// build's files, and Linux paths as Wine shows them.
#include <map>
#include <string>

// The wine command (Debian's wine package), or "" when it is not installed.
std::string wineCommand();

// A file of the Windows build tree (build/windows), whether or not it exists.
std::string windowsBuildFile(const std::string& name);

// True when Wine and the named Windows program are both there; tests skip otherwise.
bool canRunUnderWine(const std::string& windowsProgram);

// Wine shows the Linux root as drive Z:.
std::string asWindowsPath(const std::string& path);

// The environment every Wine run gets: Wine's own noise off. The prefix is
// the shared one that ctest's wine.prefix step makes before any Wine test
// runs, unless `extra` sets WINEPREFIX to a folder of the test's own.
std::map<std::string, std::string> wineEnvironment(std::map<std::string, std::string> extra = {});
