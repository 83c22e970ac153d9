#pragma once
// The request and answer the simulator's handlers work with; the socket
// layer (server.cpp) turns HTTP messages into these and back.
#include <map>
#include <string>

#include "json_util.h"

namespace sim {

struct SimRequest {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // without the "?"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lowerName) const {
    auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
  }
};

struct SimResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  // Close the connection without answering (a transport failure for the peer).
  bool closeWithoutAnswer = false;
  // Send the head with the whole body's length, then half the body, then close.
  bool cutBody = false;

  static SimResponse json(int status, const sim::json& value) {
    return {status, encode(value), "application/json", false};
  }
  static SimResponse noContent() { return {204, "", "application/json", false}; }
  static SimResponse text(int status, std::string body, std::string type = "text/plain; charset=utf-8") {
    return {status, std::move(body), std::move(type), false};
  }
};

}  // namespace sim
