// Prints every route's answer (status, headers, body) to one fixed state of
// the simulated League client, through the program's whole request handler,
// with fixed clocks, PIN and alert topic. Two builds that print the same
// bytes answer a phone and the client alike; run it before and after a change
// that should change no answer, and compare:
//   build/linux/pickwire-route-record > before.txt
// Large bodies are printed as their length and SHA-256. The address the
// connect page shows is this PC's, so compare recordings of one machine.
#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "alerts/settings.h"
#include "app/app.h"
#include "client/league_client.h"
#include "common/child_process.h"
#include "common/real_capture.h"
#include "common/sim_process.h"
#include "support/sha256.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* pin = "482916";
constexpr const char* topic = "pickwire-0123456789abcdef";
// The PC's wall clock, two seconds after the fixed session's timer snapshot.
constexpr std::int64_t wallMs = 1729559809199;

json fixture(const std::string& name) { return realCapture(name); }

std::string shown(const std::string& body) {
  if (body.size() <= 20000 && body.find('\0') == std::string::npos) return body;
  return "<" + std::to_string(body.size()) + " bytes, sha256 " + sha256::hex(sha256::of(body)) + ">";
}

struct Call {
  std::string method;
  std::string path;
  std::string body = {};
  std::vector<std::pair<std::string, std::string>> headers = {{"X-Pin", pin}};
  std::string remote = "192.168.1.20:50123";
};

class Recorder {
 public:
  explicit Recorder(App& app) : handler_(app.handler()) {}

  void record(const Call& call, std::ostream& out) {
    Request request;
    request.method = call.method;
    auto question = call.path.find('?');
    request.path = call.path.substr(0, question);
    if (question != std::string::npos) request.query = call.path.substr(question + 1);
    request.headers["Host"] = "192.168.1.10:8765";
    if (!call.body.empty()) request.headers["Content-Type"] = "application/json";
    for (const auto& [name, value] : call.headers) request.headers[name] = value;
    request.remoteAddress = call.remote;
    auto response = handler_.fromHead(request);
    if (!response) {
      request.body = call.body;
      response = handler_.withBody(request);
    }
    out << "== " << call.method << " " << call.path;
    if (!call.body.empty()) out << " " << call.body;
    out << "\n" << response->status << " " << response->contentType << "\n";
    for (const auto& [name, value] : response->headers) out << name << ": " << value << "\n";
    std::string body = response->body;
    if (response->stream) {
      // The stream's first event, then the stream ends as if the phone went.
      bool first = true;
      response->stream([&](std::string_view chunk) {
        if (!first) return false;
        body = std::string(chunk);
        first = false;
        return true;
      });
    }
    out << shown(body) << "\n\n";
  }

 private:
  RequestHandler handler_;
};

const std::vector<Call> reads = {
    {"GET", "/api/state"},           {"GET", "/api/skins"},          {"GET", "/api/notify"},
    {"GET", "/api/champions"},       {"GET", "/api/runes"},          {"GET", "/api/runes/styles"},
    {"GET", "/api/runes/current"},   {"GET", "/api/runes/recommended"}, {"GET", "/api/stream"},
};

const std::vector<Call> writes = {
    {"POST", "/api/auto", R"({"enabled":true})"},
    {"POST", "/api/auto", R"({"enabled":"yes"})"},
    {"POST", "/api/skin", R"({"skinId":103001})"},
    {"POST", "/api/spells", R"({"spell1Id":4,"spell2Id":14})"},
    {"POST", "/api/spells", R"({"spell1Id":4})"},
    {"POST", "/api/champion", R"({"championId":103})"},
    {"POST", "/api/champion/arm", R"({"championId":157})"},
    {"GET", "/api/state"},
    {"POST", "/api/champion/disarm", "{}"},
    {"POST", "/api/champion", R"({"championId":103,"lock":true})"},
    {"POST", "/api/runes/select", R"({"pageId":1})"},
    {"POST", "/api/runes/custom", R"({"primary":8000,"sub":8100,"perks":[8005,9111,9104,8014,8139,8135,5008,5008,5002]})"},
    {"POST", "/api/runes/recommended", "{}"},
    {"POST", "/api/notify", R"({"NotifyMatch":true,"NotifyBan":false})"},
    {"POST", "/api/notify/test", "{}"},
    {"POST", "/api/accept", "{}"},
    {"POST", "/api/decline", "{}"},
    {"GET", "/api/state"},
};

// What is answered without a PIN, and what is refused.
const std::vector<Call> doors = {
    {"GET", "/", "", {}},
    {"GET", "/icon.png", "", {}},
    {"GET", "/manifest.webmanifest", "", {}},
    {"GET", "/icon-192.png", "", {}},
    {"GET", "/icon-512.png", "", {}},
    {"GET", "/connect", "", {}, "127.0.0.1:50123"},
    {"GET", "/connect", "", {}},
    {"GET", "/api/state", "", {}},
    {"GET", "/api/state", "", {{"X-Pin", "000000"}}},
    {"GET", "/api/nothing"},
    {"DELETE", "/api/state"},
    {"GET", "/api/state", "", {{"X-Pin", pin}, {"Host", "pickwire.example.com"}}},
    {"POST", "/api/auto", "not json"},
    {"GET", "/nothing", "", {}},
};

}  // namespace

int main() {
  SimProcess sim(std::vector<std::string>{"--password", "fixed-password"});
  sim.requireReady();
  TempDir data;
  {
    settingsT settings;
    settings.NtfyTopic = topic;
    std::ofstream(data.file("settings.json")) << encodeSettings(settings);
  }
  Config config = loadConfig([&](const char* name) -> std::string {
    const std::string variable = name;
    if (variable == "PKW_NTFY_URL" || variable == "PKW_DDRAGON" || variable == "PKW_VERSION_URL") {
      return sim.webURL() + (variable == "PKW_VERSION_URL" ? "/version.json" : "");
    }
    if (variable == "PKW_PORT") return "8765";
    return {};
  });
  config.championCdnURL = sim.webURL();
  config.dataFolder = [&data] { return data.path(); };
  config.leagueFolder = [&sim] { return sim.folder(); };
  const auto fixedSteady = std::chrono::steady_clock::time_point(1000h);
  AppOptions options;
  options.clock = [fixedSteady] { return fixedSteady; };
  options.wallClock = [] { return wallMs; };
  Links links = Links::real(config);
  App app(std::move(config), std::make_unique<PinGuard>(pin, [fixedSteady] { return fixedSteady; }), std::move(links),
          std::move(options));
  Recorder recorder(app);
  std::ostringstream out;

  out << "#### doors\n";
  for (const auto& call : doors) recorder.record(call, out);

  // Each phase with what the phone reads and writes in it. Resources whose
  // answers move with time are held still.
  sim.override({{"method", "GET"}, {"path", "/lol-matchmaking/v1/search"}, {"status", 200},
                {"body", {{"searchState", "Searching"}, {"timeInQueue", 42.5}, {"estimatedQueueTime", 120.0}}}});
  sim.override({{"method", "GET"}, {"path", "/lol-matchmaking/v1/ready-check"}, {"status", 200},
                {"body", fixture("matchmaking-ready-check-inprogress-none.json")}});
  for (const char* phase : {"None", "Lobby", "Matchmaking", "ReadyCheck", "ChampSelect"}) {
    out << "#### " << phase << "\n";
    if (std::string(phase) == "ChampSelect") {
      sim.control("POST", "/sim/session", fixture("champselect-session-ranked-draft-pickphase-1.json"));
    } else {
      sim.post("/sim/phase", {{"phase", phase}});
    }
    for (const auto& call : reads) recorder.record(call, out);
    for (const auto& call : writes) recorder.record(call, out);
  }
  // Last: a new topic is random, so its answer is shown with the topic masked.
  std::ostringstream reset;
  recorder.record({"POST", "/api/notify/reset", "{}"}, reset);
  std::string text = reset.str();
  const std::size_t topicLength = std::string(topic).size();
  if (auto at = text.find("\"topic\":\"pickwire-"); at != std::string::npos) {
    const std::string fresh = text.substr(at + 9, topicLength);
    for (at = text.find(fresh); at != std::string::npos; at = text.find(fresh, at)) text.replace(at, topicLength, "pickwire-<new>");
  }
  out << text;
  out << "#### writes the client saw\n" << sim.writes().dump(1) << "\n";
  // The simulator's ports differ from run to run.
  std::string all = out.str();
  for (const auto& [url, name] : {std::pair{sim.webURL(), "http://sim-web"}, std::pair{sim.lcuURL(), "https://sim-lcu"}}) {
    const std::string port = url.substr(url.rfind(':'));
    for (auto at = all.find("127.0.0.1" + port); at != std::string::npos; at = all.find("127.0.0.1" + port, at)) {
      all.replace(at, 9 + port.size(), std::string(name).substr(std::string(name).find("//") + 2));
    }
  }
  std::cout << all;
  return 0;
}
