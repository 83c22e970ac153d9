// pickwire-lcu-sim: a stand-in for the League client's local API, with a
// small static-data CDN and an ntfy server, for tests, benchmarks and demos.
//
//   pickwire-lcu-sim --dir FOLDER [--port N] [--web-port N] [--password TEXT]
//                    [--http] [--scenario demo [--speed FACTOR]] [--slow-start MS]
//
// It writes FOLDER/lockfile like the client, prints one line with both
// addresses when it is ready, and ends cleanly on SIGTERM or SIGINT.
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "clock.h"
#include "server.h"
#include "sim_core.h"
#include "trickle.h"

namespace {

struct Options {
  std::string dir;
  unsigned short port = 0;
  unsigned short webPort = 0;
  std::string password;
  bool http = false;
  std::string scenario;
  double speed = 1;  // the demo runs this many times faster
  // The League client port refuses connections this long after the lockfile
  // is written, as a real client's does while it starts.
  std::chrono::milliseconds slowStart{0};
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "pickwire-lcu-sim: " << problem << "\n"
            << "usage: pickwire-lcu-sim --dir FOLDER [--port N] [--web-port N] [--password TEXT] [--http]"
               " [--scenario demo [--speed FACTOR]] [--slow-start MS]\n";
  std::exit(2);
}

unsigned short portArgument(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(text) > 65535) {
    usage("bad port " + text);
  }
  return static_cast<unsigned short>(std::stoul(text));
}

double speedArgument(const std::string& text) {
  char* end = nullptr;
  double speed = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(speed >= 0.01 && speed <= 1000)) usage("bad speed " + text);
  return speed;
}

long millisecondsArgument(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
    usage("bad milliseconds " + text);
  }
  return std::stol(text);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    std::string arg = argv[index];
    auto value = [&]() -> std::string {
      if (index + 1 >= argc) usage(arg + " needs a value");
      return argv[++index];
    };
    if (arg == "--dir")
      options.dir = value();
    else if (arg == "--port")
      options.port = portArgument(value());
    else if (arg == "--web-port")
      options.webPort = portArgument(value());
    else if (arg == "--password")
      options.password = value();
    else if (arg == "--http")
      options.http = true;
    else if (arg == "--scenario")
      options.scenario = value();
    else if (arg == "--speed")
      options.speed = speedArgument(value());
    else if (arg == "--slow-start")
      options.slowStart = std::chrono::milliseconds(millisecondsArgument(value()));
    else
      usage("unknown argument " + arg);
  }
  if (options.dir.empty()) usage("--dir is required");
  if (!options.scenario.empty() && options.scenario != "demo") usage("unknown scenario " + options.scenario);
  if (options.password.find(':') != std::string::npos) usage("the password cannot hold ':'");
  return options;
}

// 22 characters of [A-Za-z0-9_-], like the client's own passwords.
std::string randomPassword() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  unsigned char bytes[22];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    throw std::runtime_error("getrandom failed");
  }
  std::string password;
  for (unsigned char byte : bytes) password += alphabet[byte % 64];
  return password;
}

// Written whole under a temporary name and renamed, so a reader never sees half a line.
void writeLockfile(const std::filesystem::path& path, const std::string& content) {
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parseOptions(argc, argv);

  // Signals are taken by sigwait() below, never by another thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    std::filesystem::create_directories(options.dir);
    sim::SimSettings settings;
    settings.password = options.password.empty() ? randomPassword() : options.password;
    sim::DemoPace pace(options.speed);
    if (!options.scenario.empty()) settings.times = pace.draft;
    sim::SimCore core(settings);

    std::optional<sim::TlsIdentity> identity;
    if (!options.http) identity = sim::makeSelfSignedIdentity();
    sim::ServerEvents events{[&] { ++core.connections; }, [&] { ++core.tlsHandshakes; }, core.streams.handlers()};
    sim::SimServer league(
        options.port, identity, [&](const sim::SimRequest& request) { return sim::handleLeagueRequest(core, request); },
        events);
    sim::SimServer web(options.webPort, std::nullopt,
                       [&](const sim::SimRequest& request) { return sim::handleWebRequest(core, request); });
    core.dropLeagueConnections = [&] { league.dropConnections(); };
    web.start();
    const bool slowStart = options.slowStart.count() > 0;
    if (!slowStart) league.start();

    std::string scheme = options.http ? "http" : "https";
    auto lockfile = std::filesystem::path(options.dir) / "lockfile";
    // The port is bound before the lockfile names it; it listens at once, or after the slow start.
    writeLockfile(lockfile, "LeagueClient:" + std::to_string(getpid()) + ":" + std::to_string(league.port()) + ":" +
                                settings.password + ":" + scheme);
    if (slowStart) league.start(options.slowStart);
    if (options.scenario == "demo") {
      // The demo is in the lobby from the moment the ready line is out, not one clock tick later.
      std::lock_guard lock(core.mu);
      sim::demoTick(core.game, pace, sim::SteadyClock::now(), sim::wallClockMs());
    }
    std::printf("pickwire-lcu-sim ready lcu=%s://127.0.0.1:%u web=http://127.0.0.1:%u\n", scheme.c_str(), league.port(),
                web.port());
    std::fflush(stdout);

    // The clock moves the demo's game too, so its changes go out on the event stream like any other.
    std::thread clock([&] { sim::runClock(core, options.scenario == "demo" ? &pace : nullptr); });
    std::thread trickle([&] { sim::runTrickle(core); });

    int received = 0;
    sigwait(&stopSignals, &received);

    core.stop();
    clock.join();
    trickle.join();
    bool quiet = web.stop();
    quiet = league.stop() && quiet;
    std::error_code ignored;
    std::filesystem::remove(lockfile, ignored);
    // A connection thread still inside a handler would outlive `core`; leave without destructors then.
    if (!quiet) std::_Exit(0);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "pickwire-lcu-sim: " << error.what() << "\n";
    return 1;
  }
}
