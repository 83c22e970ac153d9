#pragma once
// Running the Windows build under Wine: one way to find Wine, the Windows
// build's files, and Linux paths as Wine shows them.
#include <map>
#include <string>

#include "common/child_process.h"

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

// A Wine prefix of a test's own, in a temporary folder, for a test that puts
// things into the Windows system folder (stand-ins for system programs) that
// no other test may meet. Created by the constructor, before any program
// runs in it; its Wine processes end and it is removed with the object.
class WinePrefix {
 public:
  WinePrefix();
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // Whether it was made; otherwise bootOutput() tells why not.
  bool ready() const { return ready_; }
  const std::string& bootOutput() const { return bootOutput_; }
  // The Linux path of C:\windows\system32\<relative> ("/" separated).
  std::string system32(const std::string& relative) const;
  // wineEnvironment in this prefix.
  std::map<std::string, std::string> environment(std::map<std::string, std::string> extra = {}) const;

 private:
  TempDir folder_;
  bool ready_ = false;
  std::string bootOutput_;
};
