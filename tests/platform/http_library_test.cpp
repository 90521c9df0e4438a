#include "platform/http_library.h"

#include <gtest/gtest.h>

#include "platform/http_library_detail.h"

namespace {

TEST(HttpLibraryTest, TheProgramsLibraryLoads) { EXPECT_EQ(platform::HttpLibraryError(), ""); }

TEST(HttpLibraryTest, AMissingLibraryIsNamedInsteadOfCrashing) {
  const std::string why = platform::detail::LoadHttpLibrary("libtavrine-no-such-library.so.0");
  EXPECT_NE(why.find("cannot load the HTTP library libtavrine-no-such-library.so.0: "), std::string::npos) << why;
}

TEST(HttpLibraryTest, ALibraryWithoutTheCurlFunctionsIsRefused) {
  // zlib is loaded in every build of the program, and is not libcurl.
  EXPECT_EQ(platform::detail::LoadHttpLibrary("libz.so.1"), "the HTTP library libz.so.1 lacks curl_easy_cleanup");
}

}  // namespace
