// The names of exported files and the export folder's manifest.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "convert/export_manifest.h"
#include "convert/flow_file_name.h"

namespace {

// This is 32 characters long, so a test can tell the eight-character prefix in a file name,
// 3e4f5a6b, from the whole id.
constexpr const char* kID = "3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b";

// A name is reduced to one path component, then joined to the id prefix. Runs of unsuitable
// characters become one underscore and runs of dots one dot, so "a..b...c" gives "a.b.c". Leading
// dots and underscores go, and a name with nothing left becomes "flow". The stem holds at most 80
// characters; in the last case the cut leaves 79 x's and a dot, and the dot is then trimmed.
TEST(FlowFileNameTest, KeepsNamesPlainAndInsideTheFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"Notify On-Call Team", "Notify_On-Call_Team-3e4f5a6b.yaml"},
      {"../../etc/passwd", "etc_passwd-3e4f5a6b.yaml"},
      {"..", "flow-3e4f5a6b.yaml"},
      {"", "flow-3e4f5a6b.yaml"},
      {".hidden", "hidden-3e4f5a6b.yaml"},
      {"a..b...c", "a.b.c-3e4f5a6b.yaml"},
      {"C:\\Windows\\x", "C_Windows_x-3e4f5a6b.yaml"},
      {"tab\there\nnew\x7f"
       "line\x1b[0m",
       "tab_here_new_line_0m-3e4f5a6b.yaml"},
      {"Résumé flow", "R_sum_flow-3e4f5a6b.yaml"},
      {"日本語", "flow-3e4f5a6b.yaml"},
      {std::string(200, 'x'), std::string(80, 'x') + "-3e4f5a6b.yaml"},
      {std::string(79, 'x') + "._y", std::string(79, 'x') + "-3e4f5a6b.yaml"},  // cut, then trimmed
  };
  for (const auto& [name, file] : cases) {
    EXPECT_EQ(convert::FlowFileName(name, kID), file) << name;
    EXPECT_TRUE(convert::IsPlainFileName(file)) << file;
  }
  // The third argument sets how many id characters go into the name; 32 takes all of kID.
  EXPECT_EQ(convert::FlowFileName("A", kID, 32), std::string("A-") + kID + ".yaml");
}

TEST(ManifestTest, ReadsBackWhatItWrites) {
  convert::Manifest m;
  m.form = convert::ExportForm::WithIdentities;
  m.flows.push_back({"Flow \"one\"\n", kID, "flow", "published", "2026-03-02 16:45:51", "Flow_one-3e4f5a6b.yaml",
                     std::string(64, 'a'), true});
  // Empty updatedOn and sha256 and a false onInstance must survive the round trip too, not just
  // filled fields.
  m.flows.push_back({"Two", std::string(32, 'b'), "subflow", "draft", "", "Two-bbbbbbbb.yaml", "", false});
  const std::string text = convert::ManifestJSON(m);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("\"form\": \"with_uuid\""), std::string::npos) << text;
  auto back = convert::ParseManifest(text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back->form, m.form);
  ASSERT_EQ(back->flows.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto& a = m.flows[i];
    const auto& b = back->flows[i];
    EXPECT_EQ(std::tie(a.name, a.sysID, a.type, a.status, a.updatedOn, a.file, a.sha256, a.onInstance),
              std::tie(b.name, b.sysID, b.type, b.status, b.updatedOn, b.file, b.sha256, b.onInstance));
  }
}

TEST(ManifestTest, RefusesFilesOutsideTheFolder) {
  for (const char* file : {"../x.yaml", "/etc/passwd", "a\\b.yaml", "..", "C:x.yaml", "", "a\nb"}) {
    // dump() quotes and escapes the name, so backslashes and line breaks still give valid JSON and
    // the refusal comes from the file name rather than from syntax.
    const std::string text = std::string(R"({"flows":[{"sys_id":"x","file":)") + nlohmann::json(file).dump() + "}]}";
    EXPECT_FALSE(convert::ParseManifest(text).ok()) << file;
  }
  EXPECT_FALSE(convert::ParseManifest("[]").ok());
  // The file name is acceptable here; the missing sys_id makes the entry fail.
  EXPECT_FALSE(convert::ParseManifest(R"({"flows":[{"file":"a.yaml"}]})").ok());
  EXPECT_FALSE(convert::ParseManifest("{").ok());
}

}  // namespace
