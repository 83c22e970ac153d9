// Drives the Windows HTTP client and League client link from a plan, so a
// Linux test can run it under Wine against the simulated League client and
// check what arrived there.
//
//   pickwire-http-probe.exe PLAN.json
//
// The plan is {"steps": [...]}; each step is one of
//   {"name", "client": "league"|"web", "method", "url", "headers": {..},
//    "body": "text", "deadlineMs": N, "repeat": N,
//    "bodyLimit": N (the League client link's own limit when absent)}
//   {"name", "client": "lcu", "method", "path", "body": JSON}
//      (the whole League client link: discovery through LOL_PATH, then lcu)
//   {"name", "client": "processes"}  (the PowerShell listing of client processes)
//   {"name", "client": "file", "path", "pipeSends": "text"}
//      (platform::readFile; with "pipeSends", `path` is a named pipe (such as
//       \\.\pipe\x) that this probe serves: it sends the text and closes,
//       so the read fails after those bytes)
// and prints one JSON line per step:
//   {"name", "status", "body" (up to 64 KiB of it) or "value", "bodyBytes", "found",
//    "error": "" | "RequestNotBuilt" | "ExchangeFailed" | "LeagueNotRunning" | other,
//    "message", "elapsedMs", "answers"}
#include <windows.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "client/http_client.h"
#include "client/league_client.h"
#include "platform/platform.h"
#include "platform/windows_text.h"
#include "support/errors.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

json runHttpStep(client::HttpClient& http, const json& step) {
  client::HttpHeaders headers;
  const json headerObject = step.value("headers", json::object());
  for (const auto& [name, value] : headerObject.items()) {
    headers.emplace_back(name, value.get<std::string>());
  }
  std::optional<std::string> body;
  if (step.contains("body")) body = step["body"].get<std::string>();
  std::chrono::milliseconds deadline(step.value("deadlineMs", 4000));
  int repeat = step.value("repeat", 1);
  std::size_t bodyLimit = step.value("bodyLimit", client::LeagueClient::answerLimit);

  json result{{"name", step.value("name", "")}, {"error", ""}, {"answers", 0}};
  for (int i = 0; i < repeat; ++i) {
    try {
      client::HttpReply reply =
          http.send(step.value("method", "GET"), step.value("url", ""), headers, body, deadline, bodyLimit);
      result["status"] = reply.status;
      result["bodyBytes"] = reply.body.size();
      if (reply.body.size() <= 64 * 1024) result["body"] = reply.body;
      result["answers"] = result["answers"].get<int>() + 1;
    } catch (const client::RequestNotBuilt& e) {
      result["error"] = "RequestNotBuilt";
      result["message"] = e.what();
    } catch (const client::ExchangeFailed& e) {
      result["error"] = "ExchangeFailed";
      result["message"] = e.what();
    }
  }
  return result;
}

json runLcuStep(client::LeagueApi& league, const json& step) {
  json result{{"name", step.value("name", "")}, {"error", ""}};
  std::optional<json> body;
  if (step.contains("body")) body = step["body"];
  try {
    client::LcuReply reply = league.lcu(step.value("method", "GET"), step.value("path", "/"), body);
    result["status"] = reply.status;
    result["value"] = reply.value;
  } catch (const LeagueNotRunning& e) {
    result["error"] = "LeagueNotRunning";
    result["message"] = e.what();
  } catch (const std::exception& e) {
    result["error"] = "other";
    result["message"] = e.what();
  }
  return result;
}

json runProcessStep(const json& step) {
  auto listing = platform::leagueClientCommandLines();
  return json{{"name", step.value("name", "")}, {"error", ""}, {"found", listing.has_value()},
              {"body", listing.value_or("")}};
}

json runFileStep(const json& step) {
  std::string path = step.value("path", "");
  std::thread server;
  if (step.contains("pipeSends")) {
    HANDLE pipe = CreateNamedPipeW(platform::widen(path).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   4096, 4096, 0, nullptr);
    server = std::thread([pipe, text = step["pipeSends"].get<std::string>()] {
      if (pipe == INVALID_HANDLE_VALUE) return;
      if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
        DWORD written = 0;
        WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        FlushFileBuffers(pipe);
      }
      CloseHandle(pipe);
    });
  }
  auto content = platform::readFile(path);
  if (server.joinable()) server.join();
  return json{{"name", step.value("name", "")}, {"error", ""}, {"found", content.has_value()},
              {"body", content.value_or("")}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pickwire-http-probe PLAN.json\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  json plan = json::parse(text.str(), nullptr, false);
  if (!in || plan.is_discarded()) {
    std::cerr << "cannot read the plan " << argv[1] << "\n";
    return 2;
  }

  auto league = client::makeLeagueHttpClient();
  auto web = client::makeWebHttpClient();
  auto link = client::makeLeagueClient("", [] { return platform::envVar("LOL_PATH"); });
  for (const json& step : plan.value("steps", json::array())) {
    auto start = Clock::now();
    std::string kind = step.value("client", "league");
    json result = kind == "lcu"         ? runLcuStep(*link, step)
                  : kind == "processes" ? runProcessStep(step)
                  : kind == "file"      ? runFileStep(step)
                                        : runHttpStep(kind == "web" ? *web : *league, step);
    result["elapsedMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::cout << result.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
  }
  std::cout << "probe done" << std::endl;
  return 0;
}
