// The API against the fake instance: each body is what the command writes for
// the same flow, the flow list's filters and pages, and the routes the server
// adds against its OpenAPI document.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "fake_instance.h"
#include "serve/api.h"
#include "serve_support.h"

namespace {

using servetest::Browser;
using servetest::Running;
using testsupport::kFlow1;
using testsupport::kFlow2;
using testsupport::RunCli;

// The order of the members matters: the server has to exist before the browser is built from it,
// and members are destroyed in reverse, so the browser goes before the server and the server
// before the instance.
struct ApiFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst = testsupport::StartSampleInstance();
  std::unique_ptr<Running> server = std::make_unique<Running>(servetest::TestSettings());
  Browser browser{*server};

  // A fatal failure here keeps the test body from running, so the tests can rely on a signed-in
  // session.
  void SetUp() override {
    ASSERT_TRUE(inst);
    auto in = browser.SignIn(inst->BaseURL());
    ASSERT_TRUE(in);
    ASSERT_EQ(in->status, 201) << in->body;
  }
  // Puts the connection options in front, so that a command reads the same fake instance the
  // server is signed in to.
  std::vector<std::string> cli(const std::vector<std::string>& extra) const {
    std::vector<std::string> a{"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

TEST_F(ApiFixture, EachEndpointAnswersWhatItsCommandWrites) {
  const std::string f1 = std::string("/api/v1/flows/") + kFlow1, f2 = std::string("/api/v1/flows/") + kFlow2;
  const struct Case {
    std::string path;
    std::vector<std::string> command;
    std::string contentType;
  } cases[] = {
      {f1, {"--sys-id", kFlow1, "--output", "json"}, "application/json"},
      {f2, {"--sys-id", kFlow2, "--output", "json"}, "application/json"},
      {f1 + "?inputs=true", {"--sys-id", kFlow1, "--output", "json", "--inputs"}, "application/json"},
      {f1 + "/text", {"--sys-id", kFlow1, "--format", "text", "--no-color"}, "text/plain; charset=utf-8"},
      {f1 + "/tree", {"--sys-id", kFlow1, "--format", "tree", "--no-color"}, "text/plain; charset=utf-8"},
      {f1 + "/text?values=true&inputs=true",
       {"--sys-id", kFlow1, "--format", "text", "--no-color", "--values", "--inputs"},
       "text/plain; charset=utf-8"},
      {f2 + "/yaml", {"--sys-id", kFlow2, "--format", "yaml"}, "application/yaml; charset=utf-8"},
      {f1 + "/export", {"--export", kFlow1}, "application/yaml; charset=utf-8"},
      {f1 + "/export?with_uuid=true", {"--export", kFlow1, "--with-uuid"}, "application/yaml; charset=utf-8"},
      {f2 + "/export?with_uuid=false", {"--export", kFlow2}, "application/yaml; charset=utf-8"},
  };
  // The expected body is not stored but taken from the command's standard output for the same
  // flow, and must match byte for byte. A change to a format therefore passes here as long as both
  // sides change together.
  for (const auto& c : cases) {
    auto res = browser.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, 200) << c.path << ": " << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType) << c.path;
    const auto expected = RunCli(cli(c.command));
    ASSERT_EQ(expected.code, 0) << expected.err;
    EXPECT_EQ(res->body, expected.out) << c.path;
  }
  // The export's notes are the command's warnings.
  auto exported = browser.Get(f1 + "/export");
  const std::string err = RunCli(cli({"--export", kFlow1})).err;
  ASSERT_TRUE(exported);
  // Without this check the loop below would pass on a response with no warnings at all. The header
  // is repeated, once for each note, and each note must stand on a line of the command's error
  // output.
  ASSERT_GT(exported->get_header_value_count("X-Tavrine-Warning"), 0u);
  for (size_t i = 0; i < exported->get_header_value_count("X-Tavrine-Warning"); ++i) {
    const std::string note = exported->get_header_value("X-Tavrine-Warning", i);
    EXPECT_NE(err.find("Warning: " + note + "\n"), std::string::npos) << note;
  }
}

// A part of the flow that cannot be read fails an export, as it fails the
// command's, instead of leaving its steps out of the document.
TEST_F(ApiFixture, AnExportOfAFlowNotWhollyReadIsRefused) {
  // The setting is changed on the running instance after SetUp has signed in, so the sign-in
  // succeeds and only the reading of this table fails.
  inst->MutableConfig().tableStatus["sys_hub_flow_logic_instance_v2"] = 500;
  for (const char* query : {"", "?with_uuid=true"}) {
    auto res = browser.Get(std::string("/api/v1/flows/") + kFlow1 + "/export" + query);
    ASSERT_TRUE(res) << query;
    EXPECT_NE(res->status, 200) << query << ": " << res->body;
    EXPECT_NE(res->body.find("could not read the whole flow"), std::string::npos) << res->body;
  }
}

// The commands here are run without cli(), as they need no instance.
TEST_F(ApiFixture, OfflineEndpointsAnswerAsTheirCommands) {
  auto tmpl = browser.Get("/api/v1/templates/subflow?name=Notify%20Team");
  ASSERT_TRUE(tmpl);
  EXPECT_EQ(tmpl->status, 200);
  EXPECT_EQ(tmpl->body, RunCli({"--init", "--init-type", "subflow", "--init-name", "Notify Team"}).out);
  // Template kinds are matched by case, so "Flow" is not found.
  auto none = browser.Get("/api/v1/templates/Flow");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);

  // The check carries the command's errors, in its order, each with a place.
  const std::string doc = "name: Broken\ntype: flow\nsteps:\n  - action: no_such_action\n";
  const std::string path = ::testing::TempDir() + "serve-validate.yaml";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(path) << doc;
  const auto command = RunCli({"--validate", path, "--output", "json"});
  const auto want = nlohmann::json::parse(command.out);
  auto res = browser.Post("/api/v1/validate", doc, "application/yaml");
  ASSERT_TRUE(res);
  // An invalid document is still a successful check: the status is 200 and the verdict is in the
  // body.
  ASSERT_EQ(res->status, 200);
  const auto got = nlohmann::json::parse(res->body);
  EXPECT_EQ(got["valid"], want["valid"]);
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(got["problems"].size(), want["errors"].size()) << res->body << "\n" << command.out;
  for (size_t i = 0; i < got["problems"].size(); ++i) {
    EXPECT_EQ(got["problems"][i]["message"], want["errors"][i]["message"]);
    // A suggestion is optional, so a missing one is read as empty on both sides.
    EXPECT_EQ(got["problems"][i].value("suggestion", ""), want["errors"][i].value("suggestion", ""));
    // Lines count from 1. The document has no trigger, and even an error about an absent field
    // must point at some line.
    EXPECT_GT(got["problems"][i]["line"].get<int>(), 0) << got["problems"][i];
  }
}

TEST_F(ApiFixture, FlowListFiltersAndPages) {
  // Folds a page into one string: each name followed by a semicolon, then "more" if further flows
  // follow the page or "end" if not.
  auto names = [&](const std::string& query) {
    auto res = browser.Get("/api/v1/flows" + query);
    EXPECT_TRUE(res);
    EXPECT_EQ(res->status, 200) << query << ": " << res->body;
    const auto j = nlohmann::json::parse(res->body);
    std::string out;
    for (const auto& f : j["flows"]) out += f["name"].get<std::string>() + ";";
    return out + (j["more"].get<bool>() ? "more" : "end");
  };
  EXPECT_EQ(names(""), "Incident Escalation;Notify On-Call Team;Incident Triage;end");
  EXPECT_EQ(names("?q=Notify"), "Notify On-Call Team;end");
  // Filters are combined. Notify On-Call Team is active too, since active=false lists only
  // Incident Triage, so it is the type that leaves it out.
  EXPECT_EQ(names("?type=flow&active=true"), "Incident Escalation;end");
  EXPECT_EQ(names("?active=false"), "Incident Triage;end");
  EXPECT_EQ(names("?scope=a1b2c3d4e5f60718293a4b5c6d7e8f90&limit=1"), "Incident Escalation;more");
  // Of three flows, offset 1 with limit 1 shows the second and leaves one, hence "more"; offset 2
  // shows the last, hence "end".
  EXPECT_EQ(names("?limit=1&offset=1"), "Notify On-Call Team;more");
  EXPECT_EQ(names("?limit=1&offset=2"), "Incident Triage;end");

  auto row = nlohmann::json::parse(browser.Get("/api/v1/flows?q=Incident")->body)["flows"][0];
  // The whole object is compared, so a field added to the row fails here as well as one that is
  // lost.
  EXPECT_EQ(row, (nlohmann::json{{"sys_id", kFlow1},
                                 {"name", "Incident Escalation"},
                                 {"type", "flow"},
                                 {"status", "published"},
                                 {"active", true},
                                 {"scope", "Incident Automation"},
                                 {"scope_id", "a1b2c3d4e5f60718293a4b5c6d7e8f90"},
                                 {"updated_on", "2026-03-02 16:45:51"},
                                 {"updated_by", "flow.admin"}}));

  // The first query decodes to a^active=false and is refused, not searched for. The others are
  // values outside a fixed set or range, and each must give 400 instead of falling back to a
  // default.
  for (const char* bad : {"?q=a%5Eactive%3Dfalse", "?type=Flow", "?limit=0", "?limit=101", "?offset=-1", "?limit=ten",
                          "?active=yes", "?scope=a%20b"}) {
    auto res = browser.Get(std::string("/api/v1/flows") + bad);
    ASSERT_TRUE(res) << bad;
    EXPECT_EQ(res->status, 400) << bad << ": " << res->body;
  }
}

TEST_F(ApiFixture, FlowsAreCachedBrieflyPerSessionAndErrorsNamed) {
  // Drops the requests made by the sign-in, so that the count below is the cost of one flow alone.
  inst->ResetCounters();
  ASSERT_EQ(browser.Get(std::string("/api/v1/flows/") + kFlow1 + "/tree")->status, 200);
  const size_t once = inst->RequestCount();
  // A count of zero would make the comparison below prove nothing.
  ASSERT_GT(once, 0u);
  ASSERT_EQ(browser.Get(std::string("/api/v1/flows/") + kFlow1 + "/text")->status, 200);
  ASSERT_EQ(browser.Get(std::string("/api/v1/flows/") + kFlow1)->status, 200);
  EXPECT_EQ(inst->RequestCount(), once) << "the views of one flow are one fetch";

  // Two views asked at once, as a page opening a flow does, are one fetch:
  // with 50 ms to each answer, the second asks while the first fetches.
  fake::Config slowConfig;
  slowConfig.latency = std::chrono::milliseconds(50);
  auto slow = testsupport::StartSampleInstance(slowConfig);
  ASSERT_TRUE(slow);
  // Two sessions, because the cache belongs to a session: alone measures what one fetch costs, and
  // both then starts with nothing cached for the same flow.
  Browser alone(*server), both(*server);
  ASSERT_EQ(alone.SignIn(slow->BaseURL())->status, 201);
  ASSERT_EQ(both.SignIn(slow->BaseURL())->status, 201);
  slow->ResetCounters();
  ASSERT_EQ(alone.Get(std::string("/api/v1/flows/") + kFlow2)->status, 200);
  const size_t oneFetch = slow->RequestCount();
  slow->ResetCounters();
  // Each thread writes its own element and they are read after the join, so no lock is needed.
  int statuses[2] = {0, 0};
  std::thread json([&] { statuses[0] = both.Get(std::string("/api/v1/flows/") + kFlow2)->status; });
  httplib::Client second("127.0.0.1", server->server.Port());  // the same session on a second connection
  // Meant to give the thread time to send its request while staying below the 50 ms of one answer.
  // If the first fetch had already finished, the second would be served from the cache and the
  // sharing of a running fetch would go untested.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  statuses[1] = second.Get(std::string("/api/v1/flows/") + kFlow2 + "/tree", {{"Cookie", both.cookie()}})->status;
  json.join();
  EXPECT_EQ(statuses[0], 200);
  EXPECT_EQ(statuses[1], 200);
  EXPECT_EQ(slow->RequestCount(), oneFetch);

  // A well-formed id that matches no flow is 404, while a malformed one, as below, is 400.
  auto missing = browser.Get("/api/v1/flows/00000000000000000000000000000000");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404) << missing->body;
  EXPECT_EQ(missing->get_header_value("Content-Type"), "application/json");
  auto bad = browser.Get("/api/v1/flows/XYZ/tree");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(bad->body, "{\"error\":\"sys_id must be a 32-character hex string, got \\\"XYZ\\\"\"}\n");
  // The flow exists, but "full" is not one of its views, so the route itself is not found.
  auto view = browser.Get(std::string("/api/v1/flows/") + kFlow1 + "/full");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->status, 404);
}

// Every route the server adds is in the document, and every operation of the
// document is a route.
TEST(ApiDocumentTest, DescribesExactlyTheRoutes) {
  const auto doc = nlohmann::json::parse(serve::OpenAPIDocument());
  std::set<serve::RouteName> documented;
  for (const auto& [path, ops] : doc["paths"].items()) {
    for (const auto& [method, op] : ops.items()) {
      // OpenAPI writes methods in lower case and the route names hold them in upper case. The
      // paths are compared as text, so a parameter has to be spelled alike in both.
      std::string upper = method;
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      documented.insert({upper, path});
    }
  }
  const auto routes = serve::ApiRoutes(serve::Mode::App);
  // Comparing as sets ignores order and fails in both directions: for a route without an entry and
  // for an entry without a route.
  EXPECT_EQ(documented, std::set<serve::RouteName>(routes.begin(), routes.end()));
  // The public site is a part of the app's routes.
  for (const auto& r : serve::ApiRoutes(serve::Mode::Public)) EXPECT_TRUE(documented.count(r)) << r.path;
  // The document served is the one in the repository.
  Running server(servetest::TestSettings());
  // This browser never signs in, so the document has to be served without a session.
  Browser b(server);
  auto res = b.Get("/api/v1/openapi.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, testsupport::ReadFile(testsupport::SourcePath("src/serve/openapi.json")));
}

}  // namespace
