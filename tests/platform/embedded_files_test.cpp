/*
 * Checks the files built into the program: EmbeddedFile gives a view of a file's bytes for an
 * exact, already clean relative name and nothing for any other name.
 */
#include "platform/embedded_files.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(EmbeddedFiles, HoldsTheClientFontAndLogo) {
  auto index = EmbeddedFile("build/client/index.html");
  ASSERT_TRUE(index);
  EXPECT_NE(index->find("<div id=\"root\">"), std::string_view::npos);
  ASSERT_TRUE(EmbeddedFile("build/client/favicon.ico"));
  auto font = EmbeddedFile("fonts/LiberationSans-Bold.ttf");
  ASSERT_TRUE(font);
  // The exact size of the bundled font catches truncated or substituted data.
  EXPECT_EQ(font->size(), 414456u);
  auto logo = EmbeddedFile("images/receipt-logo.png");
  ASSERT_TRUE(logo);
  EXPECT_TRUE(logo->starts_with("\x89PNG"));
}

TEST(EmbeddedFiles, FindsOnlyCleanNamesOfRegularFiles) {
  // Empty names, directories, trailing, leading or doubled slashes, dot and dot-dot segments and
  // unknown names all miss, so the lookup does no path cleaning of its own.
  for (const char* name : {"", "build/client", "build/client/", "build/client/assets",
                           "/build/client/index.html", "build/client//index.html",
                           "build/client/./index.html", "build/client/assets/../index.html",
                           "build/client/missing.html"}) {
    EXPECT_FALSE(EmbeddedFile(name)) << name;
  }
}

}  // namespace
}  // namespace zuno
