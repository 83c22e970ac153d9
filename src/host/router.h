#pragma once
// The one handler of every request: pages, the PIN check, and the API routes.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/envelope.h"
#include "host/fields.h"
#include "host/pin.h"
#include "http/types.h"

// An API route: takes the request's fields (empty for GET) and returns the answer or throws.
using RouteHandler = std::function<Answer(const Fields&)>;

// A streamed API route: GET only, answered with a Response whose body is
// written as it comes. It gets the request head and, to tell phones apart,
// the request's device token when it is a kept one ("" otherwise: any other
// X-Device is the sender's word alone).
using StreamHandler = std::function<Response(const Request& head, const std::string& device)>;

struct Routes {
  std::map<std::string, RouteHandler, std::less<>> get;
  std::map<std::string, RouteHandler, std::less<>> post;
  std::map<std::string, StreamHandler, std::less<>> streams;
};

// The resources served without a PIN. A missing one answers like an unknown path.
struct Pages {
  std::function<std::string()> app;      // GET "/"
  std::function<std::string()> icon;     // "/icon.png"
  std::function<std::string()> connect;  // "/connect", loopback clients only
  // Where the documents' pictures come from besides the PC (the CDNs).
  std::vector<std::string> imageSources = {};
  std::function<std::string()> manifest = {};                // "/manifest.webmanifest"
  std::function<std::string(int size)> homeScreenIcon = {};  // the icons the manifest names
};

// The names a request's Host may give this PC: any IP address literal,
// "localhost", the PC's own name alone or with ".local" ("pc", "pc.local"),
// and its fully qualified name as the PC itself holds it ("pc.fritz.box").
// Any other longer form is refused: a name under a domain someone else
// controls can be made to resolve to this PC (DNS rebinding).
struct HostRule {
  std::string pcName;
  std::string fullName = {};
  bool allows(const std::string& hostHeader) const;
};

class Router {
 public:
  Router(Routes routes, Pages pages, PinGuard& pins, HostRule hosts = {});

  // Everything but an API POST that passed the PIN check is answered from
  // the head: pages, refusals (Host, method, PIN) and GET routes. Nothing
  // means the request's body is wanted: a client without the PIN never makes
  // the server wait for a body or hold one. Every answer carries the
  // security headers.
  std::optional<Response> fromHead(const Request& head) const;
  // An admitted API POST, its body read.
  Response withBody(const Request& request) const;

  // Both steps, for the server.
  RequestHandler handler() const;

 private:
  std::optional<Response> answerHead(const Request& head) const;
  Response secured(Response response) const;

  Routes routes_;
  Pages pages_;
  PinGuard& pins_;
  HostRule hosts_;
};

// True when the request comes from this PC.
bool isLoopback(const Request& request);
