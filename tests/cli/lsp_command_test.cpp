// tavrine --lsp with --instance: the instance's action and subflow names are
// read once and completed beside the language's own; bad credentials leave
// the server running without them; nothing of the credentials reaches the
// client.
#include "cli/lsp_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "fake_instance.h"
#include "lsp/framing.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

// Writes a complete client session in advance: the handshake, one opened document, three
// completion requests and the shutdown. The server can then run over a plain string stream without
// a second thread.
std::string script() {
  const std::string text = "steps:\n  - action: \n  - subflow: \ntrigger:\n  table: \n";
  std::ostringstream in;
  const auto send = [&](const json& m) { lsp::WriteFrame(in, m.dump()); };
  send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
  send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params",
         {{"textDocument", {{"uri", "file:///f.yaml"}, {"languageId", "yaml"}, {"version", 1}, {"text", text}}}}}});
  for (const auto& [id, line, character] : {std::tuple{2, 1, 12}, std::tuple{3, 2, 13}, std::tuple{4, 4, 9}}) {
    send({{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "textDocument/completion"},
          {"params",
           {{"textDocument", {{"uri", "file:///f.yaml"}}}, {"position", {{"line", line}, {"character", character}}}}}});
  }
  // Shutdown followed by exit is the protocol's orderly end, and a server ended that way returns
  // 0.
  send({{"jsonrpc", "2.0"}, {"id", 9}, {"method", "shutdown"}});
  send({{"jsonrpc", "2.0"}, {"method", "exit"}});
  return in.str();
}

struct Served {
  int code = 0;
  std::string out, err;
  // Collects the completion labels of one request. It reads the output from the start on every
  // call, so ids can be asked for in any order.
  std::vector<std::string> Labels(int id) const {
    std::vector<std::string> labels;
    std::istringstream back(out);
    for (lsp::Frame f = lsp::ReadFrame(back); f.kind == lsp::FrameKind::Message; f = lsp::ReadFrame(back)) {
      const json m = json::parse(f.body);
      // Notifications have no id and read as 0, and an error answer has no result; both are passed
      // over.
      if (m.value("id", 0) != id || !m.contains("result")) continue;
      for (const auto& item : m["result"]["items"]) labels.push_back(item["label"]);
    }
    return labels;
  }
};

// Runs the server in this process until the script is used up. What goes to the client and what is
// logged are kept apart, which the credential checks depend on.
Served serve(const std::string& instance, const std::string& pass) {
  std::ostringstream out, err;
  cli::Io io{out, err, [](const std::string&) { return std::string(); }, testsupport::TestClientOptions()};
  cli::Options o;
  o.lsp = true;
  o.instance = instance;
  o.user = "admin";
  o.pass = pass;
  std::istringstream in(script());
  Served s;
  s.code = cli::runLsp(io, in, o);
  s.out = out.str();
  s.err = err.str();
  return s;
}

bool has(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

TEST(LspCommandTest, CompletesTheInstancesActionsAndSubflows) {
  auto inst = testsupport::StartSampleInstance();
  // A single table, which gives the "1 tables" in the log line checked below.
  inst->SetTable("sys_db_object", json::array({{{"sys_id", std::string(32, '1')}, {"name", "x_acme_ticket"}}}));
  const Served s = serve(inst->BaseURL(), "admin");
  EXPECT_EQ(s.code, 0) << s.err;
  const auto actions = s.Labels(2);
  EXPECT_TRUE(has(actions, "lookup_record"));     // the language's alias
  EXPECT_TRUE(has(actions, "Ask For Approval"));  // the instance's action
  EXPECT_TRUE(has(s.Labels(3), "Notify On-Call Team"));
  EXPECT_FALSE(has(s.Labels(3), "Incident Escalation"));  // a flow, not a subflow
  EXPECT_NE(s.err.find("subflows and 1 tables from the instance"), std::string::npos) << s.err;
  EXPECT_TRUE(has(s.Labels(4), "x_acme_ticket"));
  // User name and password are both "admin", so one search of the client's output covers the two.
  EXPECT_EQ(s.out.find("admin"), std::string::npos);
}

TEST(LspCommandTest, WithoutTheInstanceItServesTheLanguageAlone) {
  auto inst = testsupport::StartSampleInstance();
  // The password is a word of its own, so the last check can search the client's output for it.
  const Served s = serve(inst->BaseURL(), "wrong");
  EXPECT_EQ(s.code, 0);
  EXPECT_NE(s.err.find("no names from the instance"), std::string::npos) << s.err;
  // The language's own names must still be offered, and the instance's must be absent.
  EXPECT_TRUE(has(s.Labels(2), "lookup_record"));
  EXPECT_FALSE(has(s.Labels(2), "Ask For Approval"));
  EXPECT_EQ(s.out.find("wrong"), std::string::npos);
}

}  // namespace
