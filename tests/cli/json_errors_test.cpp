// With --output json, a command that cannot fetch its flow says so as the
// JSON error object on standard output, whichever command it is.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_instance.h"
#include "support/test_support.h"
#include "support/document_edits.h"

namespace {

using testsupport::kFlow2;
using testsupport::RunCli;

// Has the form of a sys_id, 32 hexadecimal digits, so the failure comes from the instance's 404
// and not from a check of the argument.
constexpr const char* kMissingFlow = "0123456789abcdef0123456789abcdef";

TEST(JsonErrorsTest, FetchFailuresAreOneErrorObject) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  // The identities are needed here: the sys_id line is what gets replaced below.
  auto exported =
      RunCli({"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--export", kFlow2, "--with-uuid"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  const std::string file = testsupport::WriteTempYAML(exported.out, "tavrine-json-errors-");
  // The same document pointing at a flow the instance does not have, so --update gets as far as
  // the fetch.
  const std::string missing = testsupport::WriteTempYAML(
      testsupport::Replaced(exported.out, "sys_id: " + std::string(kFlow2), "sys_id: " + std::string(kMissingFlow)),
      "tavrine-json-errors-");
  struct Case {
    const char* what;
    std::vector<std::string> command;
    const char* password;
    int code;
    const char* error;
  };
  // --diff ends with 2 when it cannot fetch, the other commands with 1. The error text is the same
  // for all of them.
  const Case cases[] = {
      {"diff, a flow the instance lacks",
       {"--diff", file, kMissingFlow},
       "admin",
       2,
       "fetch flow record: not found (404)"},
      {"diff, refused", {"--diff", file, kFlow2}, "wrong", 2, "fetch flow record: authentication failed (401)"},
      {"update, a flow the instance lacks", {"--update", missing}, "admin", 1, "fetch flow record: not found (404)"},
      {"update, refused", {"--update", file}, "wrong", 1, "fetch flow record: authentication failed (401)"},
      {"show, refused", {"--sys-id", kFlow2}, "wrong", 1, "fetch flow record: authentication failed (401)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"--instance", inst->BaseURL(), "--user",   "admin",
                                  "--pass",     c.password,      "--output", "json"};
    // The command goes last because --diff leaves a sys_id that is no option's value, and parsing
    // stops there.
    args.insert(args.end(), c.command.begin(), c.command.end());
    auto r = RunCli(args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // The whole output must parse as one value: any text before or after the object makes the
    // parse fail, and a further key makes the comparison fail.
    EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false), nlohmann::json({{"error", c.error}})) << r.out;
  }
}

}  // namespace
