#pragma once
// Every answer of the server is built here: JSON answers, byte answers, and
// the envelope that turns a handler's value or error into an answer.
#include <functional>
#include <string>

#include "http/types.h"
#include "support/answer.h"

Response writeJSON(int status, const Answer& value);
Response writeBytes(int status, std::string contentType, std::string bytes);

// Runs a handler: 200 with its value, or the error answer its exception names.
Response run(const std::function<Answer()>& handler);
