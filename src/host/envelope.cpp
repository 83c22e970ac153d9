/*
 * Turns what handlers return or throw into HTTP responses. run calls the handler and maps each
 * kind of exception to a status and an "error" message, and both outcomes are encoded by
 * writeJSON.
 */
#include "host/envelope.h"

#include "support/errors.h"

namespace {
Response errorAnswer(int status, const std::string& message) { return writeJSON(status, Answer{{"error", message}}); }
}  // namespace

Response writeJSON(int status, const Answer& value) {
  Response response;
  response.contentType = "application/json";
  try {
    // The replace handler swaps invalid UTF-8 for the replacement character, where the default
    // would throw and lose the whole answer.
    response.body = value.dump(-1, ' ', false, Answer::error_handler_t::replace);
    response.status = status;
  } catch (const std::exception&) {
    response.status = 500;
    response.body = R"({"error":"Could not encode response"})";
  }
  return response;
}

Response writeBytes(int status, std::string contentType, std::string bytes) {
  Response response;
  response.status = status;
  response.contentType = std::move(contentType);
  response.body = std::move(bytes);
  return response;
}

Response run(const std::function<Answer()>& handler) {
  try {
    // The specific catches below must stay ahead of std::exception, since the first one that
    // matches wins.
    return writeJSON(200, handler());
  } catch (const LeagueNotRunning&) {
    return errorAnswer(503, "League is not running on the PC.");
  } catch (const ApiError& error) {
    Answer body{{"error", error.what()}};
    if (error.extra.is_object()) {
      // Extra fields are added after the message, so one named "error" replaces it.
      for (const auto& [key, value] : error.extra.items()) body[key] = value;
    }
    return writeJSON(error.status, body);
  } catch (const std::exception& error) {
    return errorAnswer(500, std::string("Unexpected error: ") + error.what());
  } catch (...) {
    return errorAnswer(500, "Unexpected error: unknown failure");
  }
}
