// The platform layer on Linux and other POSIX systems.
#include "platform/platform.h"
#include "support/hosts_file.h"
#include "support/text.h"

#include <dirent.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace platform {

std::string envVar(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

namespace {
std::string homeFolder() {
  std::string home = envVar("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}
}  // namespace

std::string dataFolderBase() {
  std::string appData = envVar("APPDATA");
  return appData.empty() ? homeFolder() : appData;
}

void secureRandomBytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("reading random bytes: ") + std::strerror(errno));
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
}

std::string localFullName(const std::string& hostName) {
  if (auto hosts = readFile("/etc/hosts")) {
    std::string name = fullNameInHostsFile(*hosts, hostName);
    if (!name.empty()) return name;
  }
  return hostName.find('.') != std::string::npos ? hostName : std::string();
}

namespace {
// The requests to end the program, which one thread of its own takes.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}
}  // namespace

void openUrl(const std::string& url) {
  // Fork twice so the browser launcher is never left as our zombie.
  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (fork() == 0) {
      int devNull = open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
      }
      // A blocked signal stays blocked across exec: the browser takes them as usual.
      const sigset_t signals = stopSignals();
      sigprocmask(SIG_UNBLOCK, &signals, nullptr);
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
    }
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

void useByteExactStdout() {}

void waitForEnter() {
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1) {
    if (c == '\n') break;
  }
}

namespace {
// SIGINT and SIGTERM are blocked in every thread and taken by one thread of
// their own with sigwait, so a request is handled at once as plain code on
// that thread: no handler runs in the middle of another thread's work.
struct StopWatch {
  std::mutex mu;
  std::condition_variable stopEnded;
  std::function<void()> stop;  // empty: a request ends the process
  bool stopRunning = false;
};
// Never destroyed: the watching thread outlives main's objects.
StopWatch& stopWatch() {
  static auto* watch = new StopWatch;
  return *watch;
}

// Ends the process as the signal does when nothing takes it.
[[noreturn]] void endBy(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void watchSignals(sigset_t signals) {
  StopWatch& watch = stopWatch();
  while (true) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    std::unique_lock lock(watch.mu);
    if (!watch.stop) {
      lock.unlock();
      endBy(signal);
    }
    // One stop per watch: the next request ends the process.
    auto stop = std::exchange(watch.stop, nullptr);
    watch.stopRunning = true;
    lock.unlock();
    stop();
    lock.lock();
    watch.stopRunning = false;
    watch.stopEnded.notify_all();
  }
}
}  // namespace

void watchStopRequests() {
  static std::once_flag started;
  std::call_once(started, [] {
    const sigset_t signals = stopSignals();
    // Threads started from here on inherit the blocked signals.
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread(watchSignals, signals).detach();
  });
}

void onStopRequest(std::function<void()> stop) {
  std::lock_guard lock(stopWatch().mu);
  stopWatch().stop = std::move(stop);
}

void endStopRequests() {
  StopWatch& watch = stopWatch();
  std::unique_lock lock(watch.mu);
  watch.stop = nullptr;
  watch.stopEnded.wait(lock, [&] { return !watch.stopRunning; });
}

std::size_t raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // An unlimited hard limit cannot be the soft one; far more than the server needs is enough.
  rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? 65536 : limit.rlim_max;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) {
    return limit.rlim_cur == RLIM_INFINITY ? 65536 : static_cast<std::size_t>(limit.rlim_cur);
  }
  rlimit raised = limit;
  raised.rlim_cur = wanted;
  if (setrlimit(RLIMIT_NOFILE, &raised) == 0) return static_cast<std::size_t>(wanted);
  return static_cast<std::size_t>(limit.rlim_cur);
}

bool createFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (!partial.empty()) mkdir(partial.c_str(), static_cast<mode_t>(mode));
  }
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

bool writeFile(const std::string& path, const std::string& bytes, unsigned mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0 && ok;
}

bool replaceFile(const std::string& path, const std::string& bytes, unsigned mode) {
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::vector<std::string> leagueInstallFolders() {
  // Wine maps each drive letter through dosdevices/<letter>: inside its prefix.
  std::string prefix = envVar("WINEPREFIX");
  if (prefix.empty()) prefix = joinPath(homeFolder(), ".wine");
  const std::string league = "Riot Games/League of Legends";
  std::vector<std::string> folders;
  for (char drive : std::string("cdefg")) {
    folders.push_back(prefix + "/dosdevices/" + drive + ":/" + league);
  }
  folders.push_back(prefix + "/dosdevices/c:/Program Files/" + league);
  folders.push_back(prefix + "/dosdevices/c:/Program Files (x86)/" + league);
  return folders;
}

namespace {
std::string lowerBaseName(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return asciiLower(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Wine shows a Windows program either as itself (a Windows path) or as its
// loader followed by the program; Windows file names ignore case.
bool runsLeagueClient(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  if (lowerBaseName(args[0]) == "leagueclientux.exe") return true;
  return args.size() > 1 && lowerBaseName(args[0]).starts_with("wine") &&
         lowerBaseName(args[1]) == "leagueclientux.exe";
}

std::vector<std::string> splitArguments(const std::string& raw) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return args;
}
}  // namespace

std::optional<std::string> leagueClientCommandLines() {
  DIR* proc = opendir("/proc");
  if (!proc) return std::nullopt;
  std::string found;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    auto raw = readFile(std::string("/proc/") + entry->d_name + "/cmdline");
    if (!raw || raw->empty()) continue;
    // Arguments are separated by NUL bytes; the first is the program.
    std::vector<std::string> args = splitArguments(*raw);
    if (!runsLeagueClient(args)) continue;
    for (const auto& arg : args) found += arg + ' ';
    found.back() = '\n';
  }
  closedir(proc);
  if (found.empty()) return std::nullopt;
  return found;
}

void returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
