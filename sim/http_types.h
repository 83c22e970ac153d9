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
  bool upgrade = false;  // a WebSocket upgrade request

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
  // Accept a WebSocket upgrade: the connection becomes an event stream,
  // answering `subprotocol` when it is not empty.
  bool openStream = false;
  std::string subprotocol;

  static SimResponse json(int status, const sim::json& value) {
    return text(status, encode(value), "application/json");
  }
  static SimResponse noContent() { return text(204, "", "application/json"); }
  static SimResponse text(int status, std::string body, std::string type = "text/plain; charset=utf-8") {
    SimResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(type);
    return response;
  }
};

}  // namespace sim
