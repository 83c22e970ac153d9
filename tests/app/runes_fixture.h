#pragma once
// One simulator and the program's server with the whole route table, shared
// by the rune tests of a suite; the rune icons come from the simulator's CDN.
// No background loops run, so every League client call a test sees is its own.
// The client is reached as a mock base URL (the simulator takes the mock
// password): a test that drops a connection then finds the client again at
// once, where discovery would wait its 3 seconds.
#include <gtest/gtest.h>

#include "client/league_client.h"
#include "common/sim_process.h"
#include "pickwire_server.h"
#include "test_app.h"

class RunesFlow : public testing::Test {
 protected:
  using json = nlohmann::json;

  static inline SimProcess* sim = nullptr;
  static inline TestApp* testApp = nullptr;
  static inline App* app = nullptr;
  static inline PickwireServer* server = nullptr;

  static void SetUpTestSuite() {
    sim = new SimProcess(std::vector<std::string>{"--password", client::Discovery::mockPassword});
    sim->requireReady();
    testApp = new TestApp(PickwireServer::pin, [](Config& config) {
      config.mockURL = sim->lcuURL();
      config.ddragonURL = sim->webURL();
    });
    app = testApp->app.get();
    server = new PickwireServer(*app);
  }
  static void TearDownTestSuite() {
    delete server;
    delete testApp;
    delete sim;
    server = nullptr;
    app = nullptr;
    sim = nullptr;
  }

  void SetUp() override { sim->control("POST", "/sim/reset"); }

  TestResponse post(const std::string& path, const json& body) { return server->post(path, body.dump()); }

  // The client's page list and limit, as the simulator holds them.
  json clientPages() { return sim->control("GET", "/sim/pages")["pages"]; }
  void setPages(const std::vector<json>& pages, int limit = 4) {
    sim->post("/sim/pages", {{"pages", pages}, {"limit", limit}});
  }
  json clientPage(std::int64_t id) {
    for (const auto& page : clientPages()) {
      if (page.value("id", std::int64_t{0}) == id) return page;
    }
    return nullptr;
  }
  // The pages the simulator holds with this name.
  json pagesNamed(const std::string& name) {
    json found = json::array();
    for (const auto& page : clientPages()) {
      if (page.value("name", "") == name) found.push_back(page);
    }
    return found;
  }

  // The writes that reached the client, as "METHOD path".
  std::vector<std::string> writes() {
    std::vector<std::string> found;
    for (const auto& write : sim->writes()) found.push_back(write.value("method", "") + " " + write.value("path", ""));
    return found;
  }

  // A page record the way the simulator makes its own pages.
  static json page(std::int64_t id, const std::string& name, bool deletable = true, bool editable = true) {
    return {{"id", id},
            {"name", name},
            {"isDeletable", deletable},
            {"isEditable", editable},
            {"current", false},
            {"isActive", false},
            {"primaryStyleId", 8100},
            {"subStyleId", 8300},
            {"selectedPerkIds", {8112, 8126, 8136, 8135, 8304, 8347, 5008, 5010, 5011}}};
  }
};
