#pragma once
// Starts a program of the project as a child process for a test, with its
// own environment, and reads what it prints.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  // `env` adds to (or, with an empty value, removes from) the test's own environment.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads standard output until `text` has appeared or the time is up; returns all read so far.
  std::string readUntil(const std::string& text, std::chrono::milliseconds limit);
  // Everything printed so far, without waiting.
  const std::string& output() const { return output_; }
  void closeStdin();
  // The exit status, or nothing if it did not end in time.
  std::optional<int> wait(std::chrono::milliseconds limit);
  void terminate();
  pid_t pid() const { return pid_; }

 private:
  void readAvailable(std::chrono::milliseconds wait);
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string output_;
  std::optional<int> status_;
};

// A path inside the build folder, such as "pickwire" or "pickwire-lcu-sim".
std::string buildPath(const std::string& name);

// A fresh empty temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
