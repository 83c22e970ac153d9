#include "server_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

#include "http/server.h"

namespace {

RequestHandler childHandler() {
  return {[](const Request& head) {
            Response response;
            if (head.path == "/events") {
              // A push stream: a piece every 100 ms for as long as it is read.
              response.contentType = "text/event-stream";
              response.stream = [](const ChunkWriter& write) {
                while (write("data: {}\n\n")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
              };
            } else if (head.path == "/") {
              response.contentType = "text/html; charset=utf-8";
              response.body.assign(childPageBytes, 'x');
            } else {
              response.contentType = "application/json";
              response.body = R"({"phase":"None"})";
            }
            return std::optional<Response>(response);
          },
          {}};
}

// The descriptors a starved child holds until it is fed; set before the
// signal that gives them back can come.
int held[4096];
int heldCount = 0;

void giveBack(int) {
  for (int i = 0; i < heldCount; ++i) close(held[i]);
  heldCount = 0;
}

// Takes every descriptor there is; giveBack() returns them. The one the
// child frees when it has said it is ready is its last: an event loop needs
// two.
void takeAll() {
  while (heldCount < static_cast<int>(sizeof held / sizeof held[0])) {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    held[heldCount++] = fd;
  }
  signal(SIGUSR1, giveBack);
}

// Runs in the child: never returns into the test.
[[noreturn]] void runChild(unsigned short port, std::size_t openFiles, ServerChild::Start start, int ready) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = openFiles;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
  // Like the program: its limits fitted to the descriptors it may open.
  ServerLimits limits;
  limits.connections = fitToOpenFiles(limits.connections, openFiles);
  std::optional<HttpServer> server;
  try {
    server.emplace(std::to_string(port), childHandler(), limits);
  } catch (const ListenError&) {
    _exit(2);
  }
  if (start == ServerChild::Start::starved) takeAll();
  char yes = 1;
  if (write(ready, &yes, 1) != 1) _exit(4);
  close(ready);
  // Whatever escapes here would end the program: say what, and end the child
  // without unwinding into the test's own frames.
  try {
    server->serve();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the server threw: %s\n", error.what());
    _exit(70);
  }
  _exit(0);
}

}  // namespace

ServerChild::ServerChild(unsigned short port, std::size_t openFiles, Start start) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(pipeEnds[0]);
    runChild(port, openFiles, start, pipeEnds[1]);
  }
  close(pipeEnds[1]);
  if (pid_ > 0) {
    pollfd ready{pipeEnds[0], POLLIN, 0};
    char yes = 0;
    started_ = poll(&ready, 1, 10'000) == 1 && read(pipeEnds[0], &yes, 1) == 1 && yes == 1;
  }
  close(pipeEnds[0]);
}

ServerChild::~ServerChild() {
  if (pid_ <= 0 || !ended().empty()) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::string ServerChild::endedWithin(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (ended().empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ended();
}

void ServerChild::feed() {
  if (pid_ > 0) kill(pid_, SIGUSR1);
}

std::string ServerChild::ended() {
  if (pid_ <= 0) return "never started";
  if (!ended_.empty()) return ended_;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return "";
  if (WIFSIGNALED(status)) {
    ended_ = std::string("killed by signal ") + strsignal(WTERMSIG(status));
  } else {
    ended_ = "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  return ended_;
}
