#include "cli/progress_bar.h"
#include "cli/progress_bar_detail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace {

TEST(ProgressBarTest, PlainThemeAndCount) {
  std::ostringstream out;
  cli::ProgressBar bar(out, 5, "[2/5] Fetching", false);
  bar.Set(2);
  const std::string line = bar.Render();
  EXPECT_EQ(
      line.substr(0, line.find(" [0s]")), "[2/5] Fetching [" + [] {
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
  EXPECT_EQ(cli::detail::resolveColorMarkup("[cyan][3/5][reset] x [green]-[light_green]>[dark_gray].[reset]"),
            "\x1b[36m[3/5]\x1b[0m x \x1b[32m-\x1b[92m>\x1b[90m.\x1b[0m");
}

// Columns a terminal gives the line: SGR sequences none, every code point of
// this bar one.
size_t columnsOf(const std::string& line) {
  const std::string plain = std::regex_replace(line, std::regex("\x1b\\[[0-9]+m"), "");
  return static_cast<size_t>(
      std::count_if(plain.begin(), plain.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

TEST(ProgressBarTest, FitsTheTerminalByShorteningTheDescription) {
  const std::string description = "[2/5] Fetching steps, triggers, logic, snapshot, and a good deal more...";
  for (const bool color : {false, true}) {
    for (const int columns : {200, 100, 80, 60, 50, 46, 45, 30, 20, 1, 0}) {
      SCOPED_TRACE(testing::Message() << columns << " columns" << (color ? ", colour" : ""));
      std::ostringstream out;
      const std::string shown = color ? "[cyan][2/5][reset]" + description.substr(5) : description;
      cli::ProgressBar bar(out, 5, shown, color, [columns] { return columns; });
      bar.Set(2);
      const std::string line = bar.Render();
      const std::string plain = std::regex_replace(line, std::regex("\x1b\\[[0-9]+m"), "");
      EXPECT_NE(plain.find(" (2/5) [0s]"), std::string::npos) << plain;
      // A terminal narrower than the count and time alone cannot be helped.
      if (columns >= 20) {
        EXPECT_LT(columnsOf(line), static_cast<size_t>(columns)) << plain;
      }
      if (columns >= 200) {
        EXPECT_EQ(plain.rfind(description + " [", 0), 0u) << plain;
      } else if (columns >= 50) {
        // Shortened to fill the line but its last column, the bar whole after it.
        const size_t kept = static_cast<size_t>(columns) - 48;
        EXPECT_EQ(plain.rfind(description.substr(0, kept) + "... [\xe2\x94\x81", 0), 0u) << plain;
        EXPECT_EQ(columnsOf(line), static_cast<size_t>(columns - 1)) << plain;
      } else {
        // No room for any of the description; the bar shrinks before the count would.
        EXPECT_EQ(plain.rfind("[", 0), 0u) << plain;
        EXPECT_EQ(plain.find("Fetch"), std::string::npos) << plain;
      }
      if (color && columns < 200 && columns >= 50) {
        // The cut description ends its colour before the bar.
        EXPECT_NE(line.find("...\x1b[0m [\x1b[32m"), std::string::npos) << line;
      }
      bar.Finish();
      // Every redraw and the erasing stay within the terminal too.
      std::string drawn = out.str();
      for (size_t start = 0; (start = drawn.find('\r', start)) != std::string::npos; ++start) {
        const size_t next = drawn.find('\r', start + 1);
        const std::string segment =
            drawn.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
        if (columns >= 20) {
          EXPECT_LT(columnsOf(segment), static_cast<size_t>(columns)) << segment;
        }
      }
    }
  }
}

}  // namespace
