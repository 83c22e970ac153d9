#include "host/phone_app.h"

#include <string>

#include <nlohmann/json.hpp>

#include "support/product.h"

// web/app/app.html with its parts inline, built into the program.
std::string_view appDocumentTemplate();

namespace {

// The skeleton's product block holds this until the page is first served.
constexpr std::string_view productMarker = "{{PRODUCT}}";

// The addresses stand as JSON inside a <script> element; none may end it early.
static_assert(std::string_view(defaultDdragonURL).find('<') == std::string_view::npos);
static_assert(std::string_view(supportMail).find('<') == std::string_view::npos);
static_assert(std::string_view(downloadURL).find('<') == std::string_view::npos);

std::string withProduct(std::string_view document) {
  nlohmann::ordered_json product = {
      {"cdnBase", defaultDdragonURL}, {"supportMail", supportMail}, {"downloadURL", downloadURL}};
  std::string page(document);
  std::size_t at = page.find(productMarker);
  if (at != std::string::npos) page.replace(at, productMarker.size(), product.dump());
  return page;
}

}  // namespace

std::string_view appPage() {
  static const std::string page = withProduct(appDocumentTemplate());
  return page;
}
