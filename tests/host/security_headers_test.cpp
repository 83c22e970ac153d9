/*
 * Checks how a page's content security policy is built: documentPolicy scans the HTML and allows
 * its inline scripts and styles by hash, and originOf cuts an address down to its origin, or to an
 * empty string if it is not a usable web address.
 */
#include "host/security_headers.h"

#include <gtest/gtest.h>

namespace {

// The hashes are the base64 SHA-256 of exactly the bytes between the tags.
TEST(DocumentPolicy, NamesEachInlineScriptAndStyleByTheHashOfItsBytes) {
  // The line breaks inside the second script belong to the hashed bytes, and the JSON block is
  // hashed like a script. Changing a character between the tags invalidates a hash below.
  const std::string html =
      "<!doctype html><head><style>body{color:red}</style></head><body>"
      "<script type=\"application/json\" id=\"product\">{\"a\":1}</script>"
      "<script>\nalert(1)\n</script></body>";
  std::string policy = documentPolicy(html, {"https://ddragon.example/cdn", "http://127.0.0.1:9000/", "javascript:x"});
  EXPECT_EQ(policy,
            "default-src 'none'; "
            "script-src 'sha256-AVq9f1zFei3ZS3WQ8ErYCEJzkF7jPsXOvq5iJ2qX+GI=' "
            "'sha256-J8+4/wmqNoqVGih0Xof49bzVEIwR8aHhR5HvZK1wlzY='; "
            "style-src 'sha256-FcQqt3aNlV7AZnGV4zkQRVeCeJOxbMPnQSx258L803E='; "
            "img-src 'self' data: https://ddragon.example http://127.0.0.1:9000; "
            "connect-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

TEST(DocumentPolicy, ADocumentWithoutInlineCodeAllowsNone) {
  // The tag <styles> only begins like <style> and must not be taken for one.
  std::string policy = documentPolicy("<p>plain</p><styles>x</styles>", {});
  EXPECT_NE(policy.find("script-src 'none';"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'none';"), std::string::npos) << policy;
  EXPECT_NE(policy.find("img-src 'self' data:;"), std::string::npos) << policy;
}

TEST(OriginOf, KeepsSchemeHostAndPortOfWebAddressesOnly) {
  struct Case {
    const char* url;
    const char* origin;
  };
  // A space, semicolon or quote could end or alter a policy directive, so such addresses give an
  // empty origin.
  const Case cases[] = {
      {"https://ddragon.leagueoflegends.com", "https://ddragon.leagueoflegends.com"},
      {"https://cdn.example:8443/base/path?q#f", "https://cdn.example:8443"},
      {"http://127.0.0.1:9000/", "http://127.0.0.1:9000"},
      {"ftp://cdn.example/", ""},
      {"https://", ""},
      {"cdn.example/x", ""},
      {"https://cdn.example; script-src *", ""},
      {"https://a.example'/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(originOf(c.url), c.origin) << c.url;
}

}  // namespace
