// Which flows a run of --export-all fetches, and the files it gives them.
#include "cli/export_plan.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::string id(char c) { return std::string(32, c); }

cli::ListedFlow listed(char c, const std::string& name, const std::string& updated) {
  return {id(c), name, "flow", "published", updated};
}

convert::ManifestEntry entry(char c, const std::string& name, const std::string& updated, const std::string& file) {
  return {name, id(c), "flow", "published", updated, file, "hash-" + file, true};
}

std::vector<std::string> ids(const std::vector<cli::ExportJob>& jobs) {
  std::vector<std::string> out;
  for (const auto& j : jobs) out.push_back(j.flow.sysID.substr(0, 1));
  return out;
}

TEST(ExportPlanTest, FetchesWhatChangedOrIsMissingAndKeepsTheRest) {
  convert::Manifest previous;
  previous.flows = {
      entry('a', "A", "t1", "A-aaaaaaaa.yaml"),      // unchanged
      entry('b', "B", "t1", "B-bbbbbbbb.yaml"),      // updated on the instance
      entry('c', "C", "t1", "C-cccccccc.yaml"),      // its file edited by hand
      entry('d', "D", "t1", "D-dddddddd.yaml"),      // its file removed
      entry('e', "E", "t1", "E-eeeeeeee.yaml"),      // gone from the instance
      entry('f', "F", "t1", "F-ffffffff.yaml"),      // gone, and its file too
      entry('g', "Old", "t1", "Old-gggggggg.yaml"),  // renamed
  };
  std::map<std::string, std::string> files;  // file -> hash as the folder holds it
  for (const auto& e : previous.flows) files[e.file] = e.sha256;
  files["C-cccccccc.yaml"] = "edited";
  files.erase("D-dddddddd.yaml");
  files.erase("F-ffffffff.yaml");
  const cli::FileHash hashOf = [&](const std::string& f) { return files.count(f) ? files.at(f) : ""; };
  const std::vector<cli::ListedFlow> now = {listed('a', "A", "t1"), listed('b', "B", "t2"),   listed('c', "C", "t1"),
                                            listed('d', "D", "t1"), listed('g', "New", "t2"), listed('h', "H", "t1")};

  const cli::ExportPlan plan = cli::PlanExport(previous, now, convert::ExportForm::Clean, hashOf);
  EXPECT_EQ(ids(plan.fetch), (std::vector<std::string>{"b", "c", "d", "g", "h"}));
  ASSERT_EQ(plan.unchanged.size(), 1u);
  EXPECT_EQ(plan.unchanged[0].sysID, id('a'));
  ASSERT_EQ(plan.gone.size(), 1u);
  EXPECT_EQ(plan.gone[0].sysID, id('e'));
  EXPECT_FALSE(plan.gone[0].onInstance);
  const cli::ExportJob& renamed = plan.fetch[3];
  EXPECT_EQ(renamed.file, "New-gggggggg.yaml");
  EXPECT_EQ(renamed.previousFile, "Old-gggggggg.yaml");
  ASSERT_TRUE(renamed.previous);
  EXPECT_TRUE(plan.fetch[0].previousFile.empty());  // same name, same file
  EXPECT_FALSE(plan.fetch[4].previous);

  // Another form fetches every flow.
  const cli::ExportPlan again = cli::PlanExport(previous, now, convert::ExportForm::WithIdentities, hashOf);
  EXPECT_EQ(again.fetch.size(), now.size());
}

TEST(ExportPlanTest, FilesThatWouldMeetGetTheWholeSysID) {
  // Two flows whose names and sys_ids start alike, and one whose name differs in case only.
  const std::string x1 = "abcdef0111111111111111111111111a", x2 = "abcdef0122222222222222222222222b";
  convert::Manifest previous;
  previous.flows = {{"Same", x1, "flow", "", "t1", "Same-abcdef01.yaml", "h", true}};
  const cli::FileHash hashOf = [](const std::string&) { return std::string("h"); };
  const std::vector<cli::ListedFlow> now = {{x1, "Same", "flow", "", "t1"}, {x2, "same", "flow", "", "t1"}};
  const cli::ExportPlan plan = cli::PlanExport(previous, now, convert::ExportForm::Clean, hashOf);
  ASSERT_EQ(plan.fetch.size(), 1u);
  EXPECT_EQ(plan.fetch[0].file, "same-" + x2 + ".yaml");
}

}  // namespace
