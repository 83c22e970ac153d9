// The server's own costs: time to start, idle memory and CPU (League not
// running, then League in the lobby, no phone), and requests per second for
// a PIN-checked API path over keep-alive, beside nginx serving a small JSON
// file on the same machine in the same run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/loopback_http.h"
#include "common/process_stats.h"
#include "common/sim_process.h"
#include "figures.h"
#include "platform/platform.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

int connectTo(unsigned short port) { return connectFromLoopback("127.0.0.1", port); }

// Sends one request and reads one answer with a Content-Length; false on failure.
bool exchange(int fd, const std::string& request, std::string& buffer) {
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  for (;;) {
    auto headerEnd = buffer.find("\r\n\r\n");
    if (headerEnd != std::string::npos) {
      auto lengthAt = buffer.find("Content-Length: ");
      if (lengthAt == std::string::npos) lengthAt = buffer.find("content-length: ");
      std::size_t length = lengthAt < headerEnd ? std::stoul(buffer.substr(lengthAt + 16)) : 0;
      std::size_t total = headerEnd + 4 + length;
      if (buffer.size() >= total) {
        buffer.erase(0, total);
        return true;
      }
    }
    char chunk[8192];
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

double requestsPerSecond(unsigned short port, const std::string& request, int clients, std::chrono::seconds length) {
  std::atomic<long> done{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      int fd = connectTo(port);
      std::string buffer;
      while (fd >= 0 && !stop && exchange(fd, request, buffer)) ++done;
      if (fd >= 0) close(fd);
    });
  }
  auto start = Clock::now();
  std::this_thread::sleep_for(length);
  stop = true;
  for (auto& t : threads) t.join();
  return done / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
  TempDir temp;
  unsigned short port = freeLoopbackPort();
  auto started = Clock::now();
  ChildProcess pickwire(buildPath("pickwire"), {},
                        {{"PKW_PORT", std::to_string(port)}, {"PKW_DATA", temp.file("data")}, {"PKW_NO_BROWSER", "1"},
                         {"LOL_PATH", temp.file("league")}, {"PKW_VERSION_URL", "http://127.0.0.1:9/version.json"}});
  int probe = -1;
  while ((probe = connectTo(port)) < 0 && Clock::now() - started < 10s) std::this_thread::sleep_for(1ms);
  auto ready = Clock::now();
  if (probe >= 0) close(probe);
  double startMs = std::chrono::duration<double, std::milli>(ready - started).count();
  std::printf("start to accepting connections: %.1f ms\n", startMs);
  figure("start-up, process start to accepting connections", format(startMs, 1, "ms"));

  // CPU share of one core over the idle window, and private memory at its end.
  auto idle = [&](const std::string& what) {
    double before = cpuSeconds(pickwire.pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    double share = 100.0 * (cpuSeconds(pickwire.pid()) - before) / idleSeconds;
    long anon = anonymousKiB(pickwire.pid());
    std::printf("idle for %d s, %s: CPU %.3f %% of one core, private (anonymous) %ld KiB, resident %ld KiB\n",
                idleSeconds, what.c_str(), share, anon, statusKiB(pickwire.pid(), "VmRSS"));
    figure("idle CPU, " + what, format(share, 3, "%"), "< 0.1 %", verdict(share < 0.1));
    return anon;
  };
  long anonAbsent = idle("League not running");
  // The client starts; the program finds it by its lockfile on its next look.
  SimProcess league(temp.file("league"));
  league.requireReady();
  league.post("/sim/phase", {{"phase", "Lobby"}});
  std::this_thread::sleep_for(5s);
  long anonLobby = idle("League in the lobby");
  // The same lobby without the client's steady trickle of events for
  // resources the program does not read: what the loops' timed passes cost.
  league.post("/sim/stream", {{"trickle", 0}});
  idle("League in the lobby, no events");
  long anon = std::max(anonAbsent, anonLobby);
  figure("idle private (anonymous) memory", format(anon / 1024.0, 2, "MB"), "<= 3 MB", verdict(anon <= 3 * 1024));

  std::string pin = platform::readFile(temp.file("data/pin.txt")).value_or("");
  std::string apiRequest = "GET /api/nope HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: " + pin + "\r\n\r\n";

  // nginx serving a small JSON file, as the yardstick of the same machine.
  unsigned short nginxPort = freeLoopbackPort();
  std::filesystem::create_directories(temp.file("www"));
  std::ofstream(temp.file("www/small.json")) << R"({"error":"Not found"})";
  std::ofstream(temp.file("nginx.conf"))
      << "daemon off; worker_processes 1; pid " << temp.file("nginx.pid") << "; error_log /dev/null;\n"
      << "events { worker_connections 1024; }\n"
      << "http { access_log off; keepalive_requests 1000000; client_body_temp_path " << temp.file("tmp") << ";\n"
      << "  server { listen 127.0.0.1:" << nginxPort << "; root " << temp.file("www") << "; } }\n";
  ChildProcess nginx("/usr/sbin/nginx", {"-c", temp.file("nginx.conf"), "-p", temp.path()});
  for (int i = 0; i < 1000; ++i) {
    int fd = connectTo(nginxPort);
    if (fd >= 0) {
      close(fd);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  std::string fileRequest = "GET /small.json HTTP/1.1\r\nHost: bench\r\n\r\n";

  for (int clients : {1, 16}) {
    double ours = requestsPerSecond(port, apiRequest, clients, 5s);
    double theirs = requestsPerSecond(nginxPort, fileRequest, clients, 5s);
    double ratio = ours / theirs;
    std::printf("%2d keep-alive clients: pickwire %.0f req/s, nginx %.0f req/s, ratio %.2f\n", clients, ours, theirs,
                ratio);
    figure("requests/s with " + std::to_string(clients) + " keep-alive client" + (clients > 1 ? "s" : "") +
               ": pickwire / nginx (1 worker)",
           format(ratio, 2) + " (" + format(ours, 0) + " / " + format(theirs, 0) + ")", ">= 1.00", verdict(ratio >= 1.0));
  }
  std::printf("resident after load: %ld KiB, private (anonymous) %ld KiB\n", statusKiB(pickwire.pid(), "VmRSS"),
              anonymousKiB(pickwire.pid()));
  return 0;
}
