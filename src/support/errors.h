#pragma once
// The errors that handlers throw. The envelope in host/envelope.cpp is the one
// place that turns them into answers.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

// A handler's refusal with a chosen status, a message for the player and
// extra members for the error object.
struct ApiError : std::runtime_error {
  ApiError(std::string msg, int status = 400, nlohmann::json extra = nlohmann::json::object())
      : std::runtime_error(std::move(msg)), status(status), extra(std::move(extra)) {}
  int status;
  nlohmann::json extra;
};

// The one error that means the League client cannot be reached. Recognised by
// type, never by its text.
struct LeagueNotRunning : std::runtime_error {
  LeagueNotRunning() : std::runtime_error("league is not running") {}
};
