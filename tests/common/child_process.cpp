/*
 * Starts a program with its standard input and output on pipes and follows it without a thread of
 * its own: output is gathered in `output_` while a caller is inside readUntil or wait. The first
 * wait that sees the child end stores `status_`, which later calls to wait and terminate rely on.
 * The destructor ends the child before closing the pipes.
 */
#include "common/child_process.h"
#include "common/test_paths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : env) {
    if (value.empty()) merged.erase(key); else merged[key] = value;
  }
  std::vector<std::string> envText;
  for (const auto& [key, value] : merged) envText.push_back(key + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into `envText`, which must be complete before they are taken and must live
  // until posix_spawn returns; the same goes for `argText`.
  for (auto& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argText{program};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int in[2], out[2];
  // Close-on-exec keeps the original descriptors out of the child; the dup2 copies on 0 and 1 stay
  // open. A child holding the write end of its own input would never see it end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copies of the child's ends closed, end of output can be noticed.
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  if (rc != 0) throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess() {
  terminate();
  if (stdin_ >= 0) close(stdin_);
  if (stdout_ >= 0) close(stdout_);
}

void ChildProcess::readAvailable(std::chrono::milliseconds wait) {
  pollfd fd{stdout_, POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return;
  char chunk[4096];
  ssize_t n = read(stdout_, chunk, sizeof chunk);
  if (n > 0) output_.append(chunk, static_cast<std::size_t>(n));
  if (n == 0) std::this_thread::sleep_for(wait);  // end of output; avoid spinning
}

std::string ChildProcess::readUntil(const std::string& text, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    readAvailable(std::chrono::milliseconds(20));
  }
  return output_;
}

void ChildProcess::closeStdin() {
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
  // A child can be reaped once, so later calls answer from here.
  if (status_) return status_;
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      // Death by signal is reported as the shell does: SIGKILL, signal 9, gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    // Keeps draining, since a child blocked on a full pipe would never exit.
    readAvailable(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void ChildProcess::terminate() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGTERM);
  if (!wait(std::chrono::milliseconds(3000))) {
    kill(pid_, SIGKILL);
    wait(std::chrono::milliseconds(3000));
  }
}

std::string buildPath(const std::string& name) { return std::string(test_paths::buildDir()) + "/" + name; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pickwire-test-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
