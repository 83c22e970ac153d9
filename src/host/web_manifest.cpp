#include "host/web_manifest.h"

#include <nlohmann/json.hpp>

namespace {

// The sizes Chrome asks for: 192 for the home screen, 512 for the splash.
constexpr int iconSizes[] = {192, 512};

std::string iconPath(int size) { return "/icon-" + std::to_string(size) + ".png"; }

}  // namespace

std::string webManifest() {
  // The page colour of the app, so the splash and the status bar match it.
  const char* page = "#0a1428";
  nlohmann::ordered_json icons = nlohmann::ordered_json::array();
  // The icon is opaque to its edges and its ring stays inside the central
  // circle a launcher's mask always keeps, so one picture serves both purposes.
  for (const char* purpose : {"any", "maskable"}) {
    for (int size : iconSizes) {
      std::string side = std::to_string(size);
      icons.push_back({{"src", iconPath(size)}, {"sizes", side + "x" + side}, {"type", "image/png"}, {"purpose", purpose}});
    }
  }
  nlohmann::ordered_json manifest = {
      {"name", "Pickwire"},
      {"short_name", "Pickwire"},
      {"description", "Champion select from your phone."},
      {"start_url", "/"},
      {"scope", "/"},
      {"display", "standalone"},
      {"background_color", page},
      {"theme_color", page},
      {"icons", icons},
  };
  return manifest.dump(2);
}

int homeScreenIconSize(std::string_view path) {
  for (int size : iconSizes) {
    if (path == iconPath(size)) return size;
  }
  return 0;
}
