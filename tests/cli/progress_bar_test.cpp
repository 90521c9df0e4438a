#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ProgressBarTest, PlainThemeAndCount) {
  std::ostringstream out;
  cli::ProgressBar bar(out, 5, "[2/5] Fetching", false);
  bar.Set(2);
  const std::string line = bar.Render();
  EXPECT_EQ(line.substr(0, line.find(" [0s]")),
            "[2/5] Fetching [" + [] {
              std::string s;
              for (int i = 0; i < 11; ++i) s += "\xe2\x94\x81";
              s += ">";
              for (int i = 0; i < 18; ++i) s += "\xe2\x96\x91";
              return s;
            }() + "] (2/5)");
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
  bar.Finish();
  const std::string all = out.str();
  EXPECT_EQ(all.substr(all.size() - 1), "\r");  // erased: the line is blank again
}

TEST(ProgressBarTest, ColorMarkup) {
  EXPECT_EQ(cli::StageDescription(3, 5, "Working", true), "[cyan][3/5][reset] Working");
  EXPECT_EQ(cli::StageDescription(3, 5, "Working", false), "[3/5] Working");
  EXPECT_EQ(cli::ResolveColorMarkup("[cyan][3/5][reset] x [green]-[light_green]>[dark_gray].[reset]"),
            "\x1b[36m[3/5]\x1b[0m x \x1b[32m-\x1b[92m>\x1b[90m.\x1b[0m");
}

}  // namespace
