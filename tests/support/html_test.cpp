/*
 * Checks html::escape against a table: markup characters and both quotes become entities, while
 * other text, UTF-8 bytes included, passes through unchanged.
 */
#include "support/html.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlEscape, ReplacesTheFiveCharactersAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text {{PIN}} #pin=1", "plain text {{PIN}} #pin=1"},
      {"<b>&'\"</b>", "&lt;b&gt;&amp;&#39;&#34;&lt;/b&gt;"},
      {"&amp;", "&amp;amp;"},  // already escaped text is escaped again
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
  };
  for (const auto& c : cases) EXPECT_EQ(html::escape(c.text), c.escaped) << c.text;
}

}  // namespace
