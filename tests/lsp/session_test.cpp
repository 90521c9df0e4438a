// The server over streams, as a client drives it: the life cycle, the
// documents and their diagnostics, and the messages it must refuse.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/validate_report.h"
#include "lsp/framing.h"
#include "lsp/json_rpc.h"
#include "lsp/server.h"
#include "schema/definition_limit.h"
#include "schema/problem_kind.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

// What one run of the server left behind: its exit code, its messages in the order sent, and its
// log.
struct Conversation {
  int code = 0;
  std::vector<json> received;
  std::string log;

  // The answer to request `id`.
  const json& Answer(const json& id) const {
    // A message with both an id and a method is a request from the server, whose ids may coincide
    // with the client's, so it is no answer.
    for (const auto& m : received) {
      if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
    }
    // A null that outlives the call, as a reference to it is returned. contains is false on it, so
    // a missing answer fails such a check.
    static const json none;
    return none;
  }
  // The diagnostics last published for `uri`.
  json Diagnostics(const std::string& uri) const {
    // Stays null if nothing was published for the uri, which differs from the empty array sent to
    // clear the diagnostics.
    json last;
    for (const auto& m : received) {
      if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) {
        last = m["params"]["diagnostics"];
      }
    }
    return last;
  }
};

// Content-Length counts bytes, which is what size gives for UTF-8 text.
std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Runs the server over `input` (already framed) with diagnostics published
// at once, and reads back every message it sent.
Conversation converse(const std::string& input, lsp::SessionOptions options = {}) {
  // Set here over whatever the caller passed, so a test cannot choose its own debounce or version.
  options.debounce = std::chrono::milliseconds(0);
  options.version = "test";
  // The whole conversation is written beforehand and Serve runs to its end before anything is read
  // back. No message can therefore depend on an earlier answer.
  std::istringstream in(input);
  std::ostringstream out, log;
  Conversation c;
  c.code = lsp::Serve(in, out, options, &log);
  c.log = log.str();
  std::istringstream back(out.str());
  for (;;) {
    const lsp::Frame f = lsp::ReadFrame(back);
    // Any other kind ends the reading without an error. A badly framed output thus shows up as
    // missing messages in the test.
    if (f.kind != lsp::FrameKind::Message) break;
    c.received.push_back(json::parse(f.body));
  }
  return c;
}

// Ids 1 and 99 are taken by start and stop, so tests that look up an answer should use others.
std::string request(int id, const std::string& method, const json& params = json::object()) {
  return framed(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
}

// Without an id, so the server must not answer it.
std::string notify(const std::string& method, const json& params = json::object()) {
  return framed(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
}

// The handshake that has to come before other requests. Its answer is the first message received,
// which the tests that read received[1] rely on.
std::string start(const json& initOptions = json::object()) {
  return request(1, "initialize",
                 {{"processId", nullptr}, {"capabilities", json::object()}, {"initializationOptions", initOptions}}) +
         notify("initialized");
}

// Both steps are needed for exit code 0: exit alone ends the session with 1.
std::string stop() { return request(99, "shutdown") + notify("exit"); }

std::string open(const std::string& uri, const std::string& text, int version = 1) {
  return notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "yaml"}, {"version", version}, {"text", text}}}});
}

const std::string kInvalid =
    "name: Demo\n"
    "trigger: {type: record_created}\n"
    "steps:\n"
    "  - action: lookup_recrd\n"
    "    inptus: {}\n"
    "  - if: cond\n";

TEST(SessionTest, LifeCycle) {
  const Conversation c = converse(start() + stop());
  EXPECT_EQ(c.code, 0);
  const json& init = c.Answer(1);
  // 2 is the protocol's number for incremental sync, so clients send ranges and not whole texts.
  EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 2);
  // The client in start names no encodings it can handle, and UTF-16 is what the protocol falls
  // back on.
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-16");
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "tavrine");
  EXPECT_TRUE(c.Answer(99)["result"].is_null());
  // Tells a result that is null, as shutdown must give, from an answer that has no result.
  EXPECT_TRUE(c.Answer(99).contains("result"));
}

TEST(SessionTest, ExitWithoutShutdownOrAClientThatGoesAwayEndsWithOne) {
  EXPECT_EQ(converse(start() + notify("exit")).code, 1);
  EXPECT_EQ(converse(start()).code, 1);
  // A message cut off by the end of the input.
  EXPECT_EQ(converse(start() + "Content-Length: 100\r\n\r\n{\"jsonrpc\"").code, 1);
}

TEST(SessionTest, RefusesWhatIsNotARequestItKnows) {
  // id is the one the refusal must carry: the request's own where it could be read, and null where
  // the message is unreadable, is no object or has an id of a forbidden type.
  struct Case {
    std::string message;  // framed
    json id;
    lsp::ErrorCode code;
  };
  // The two bracket cases differ only in depth. Twenty nested lists are readable JSON but no
  // request; five thousand are refused by the reader itself, hence the other code.
  const std::vector<Case> cases{
      {framed("{not json"), nullptr, lsp::ErrorCode::ParseError},
      {framed("[1,2]"), nullptr, lsp::ErrorCode::InvalidRequest},
      {framed(R"({"jsonrpc":"2.0","id":7})"), 7, lsp::ErrorCode::InvalidRequest},
      {framed(R"({"jsonrpc":"1.0","id":8,"method":"shutdown"})"), 8, lsp::ErrorCode::InvalidRequest},
      {framed(R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})"), nullptr, lsp::ErrorCode::InvalidRequest},
      {request(9, "textDocument/noSuchThing"), 9, lsp::ErrorCode::MethodNotFound},
      {request(10, "initialize"), 10, lsp::ErrorCode::InvalidRequest},  // a second time
      {framed(std::string(20, '[') + std::string(20, ']')), nullptr, lsp::ErrorCode::InvalidRequest},
      {framed(std::string(5000, '[') + std::string(5000, ']')), nullptr, lsp::ErrorCode::ParseError},
  };
  for (const auto& k : cases) {
    const Conversation c = converse(start() + k.message + stop());
    EXPECT_EQ(c.code, 0) << k.message;
    // At least the answer to initialize, the refusal and the answer to shutdown; notifications add
    // none. The refusal is therefore at index 1.
    ASSERT_GE(c.received.size(), 3u) << k.message;
    const json& refusal = c.received[1];
    EXPECT_EQ(refusal["id"], k.id) << k.message;
    EXPECT_EQ(refusal["error"]["code"], static_cast<int>(k.code)) << k.message;
    EXPECT_TRUE(c.Answer(99).contains("result")) << k.message;  // and the session went on
  }
}

// Request 3 comes too early and is refused, but it must neither end the session nor count as its
// shutdown: initialize still works afterwards. Request 4 is the real shutdown, after which only
// exit is accepted, and so 5 is refused.
TEST(SessionTest, RequestsBeforeInitializeAndAfterShutdown) {
  const Conversation c = converse(request(3, "shutdown") + start() + request(4, "shutdown") +
                                  request(5, "textDocument/hover") + notify("exit"));
  EXPECT_EQ(c.Answer(3)["error"]["code"], static_cast<int>(lsp::ErrorCode::ServerNotInitialized));
  EXPECT_TRUE(c.Answer(4).contains("result"));
  EXPECT_EQ(c.Answer(5)["error"]["code"], static_cast<int>(lsp::ErrorCode::InvalidRequest));
  EXPECT_EQ(c.code, 0);
}

TEST(SessionTest, AMessageOverTheLimitIsRefusedAndSkipped) {
  // One byte over the limit. The spaces never get parsed, so no id can be known and the refusal
  // carries null.
  const std::string huge(lsp::kMaxMessageBytes + 1, ' ');
  const Conversation c = converse(start() + framed(huge) + stop());
  ASSERT_GE(c.received.size(), 3u);
  EXPECT_TRUE(c.received[1]["id"].is_null());
  EXPECT_EQ(c.received[1]["error"]["code"], static_cast<int>(lsp::ErrorCode::InvalidRequest));
  // Code 0 needs the shutdown behind the huge body to be read as a message of its own, which shows
  // that all of the body was skipped.
  EXPECT_EQ(c.code, 0);
}

// The diagnostics of a document are what --validate reports for the same
// text: message, suggestion, code and place, warnings as warnings.
void expectSameAsValidate(const std::string& text, bool strict) {
  // strict reaches the server through the initialization options and CheckFile as an argument;
  // both must be the same for the comparison to mean anything.
  const Conversation c = converse(start(json{{"strict", strict}}) + open("file:///a.yaml", text) + stop());
  const json diagnostics = c.Diagnostics("file:///a.yaml");
  // CheckFile reads a path, so the same text goes through a temporary file. It is removed before
  // the first assertion, which may return early.
  const std::string path = testsupport::WriteTempYAML(text);
  const cli::FileReport report = cli::CheckFile(path, strict);
  std::remove(path.c_str());
  ASSERT_EQ(diagnostics.size(), report.problems.size() + report.warnings.size()) << diagnostics.dump(1);
  // Runs on through both loops: the server must list the problems first and then the warnings,
  // each in the report's order.
  size_t i = 0;
  for (const auto& p : report.problems) {
    const json& d = diagnostics[i++];
    // Severity 1 is an error in the protocol and 2, below, a warning.
    EXPECT_EQ(d["severity"], 1);
    EXPECT_EQ(d["code"], std::string(schema::InfoOf(p.kind).code));
    // The protocol has one text for each diagnostic, so the suggestion is joined on as a second
    // line. It also stands alone under data, where the next check looks for it.
    EXPECT_EQ(d["message"], p.suggestion.empty() ? p.message : p.message + "\n" + p.suggestion);
    EXPECT_EQ(d.contains("data") ? d["data"]["suggestion"].get<std::string>() : "", p.suggestion);
    EXPECT_EQ(d["range"]["start"]["line"], p.pos.line > 0 ? p.pos.line - 1 : 0);
    EXPECT_EQ(d["range"]["start"]["character"], p.pos.column > 0 ? p.pos.column - 1 : 0);
  }
  for (const auto& w : report.warnings) {
    const json& d = diagnostics[i++];
    EXPECT_EQ(d["severity"], 2);
    // Only the beginning is compared, so the diagnostic may say more after the warning's own
    // message.
    EXPECT_EQ(d["message"].get<std::string>().substr(0, w.message.size()), w.message);
    // Unlike a problem, a warning must have a line here; 0 would be compared as -1.
    EXPECT_EQ(d["range"]["start"]["line"], w.pos.line - 1);
  }
}

TEST(SessionTest, DiagnosticsAreWhatValidateReports) {
  const std::vector<std::string> texts{
      kInvalid,
      "name: x\nsteps:\n  - action: a\n   bad: [\n",  // unreadable
      "name: Fine\ntrigger: {type: daily}\nsteps:\n  - action: log\n    inputs: {message: hi}\n",
      "steps:\n  - action: log\n    inputs: {message: \"$nowhere.out\"}\n",
  };
  for (const auto& text : texts) {
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(text + (strict ? " (strict)" : ""));
      expectSameAsValidate(text, strict);
    }
  }
}

TEST(SessionTest, DiagnosticsFollowChangesAndCloseClearsThem) {
  const std::string uri = "file:///d.yaml";
  const std::string change = notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", 2}}},
       {"contentChanges",
        json::array(
            {{{"range", {{"start", {{"line", 3}, {"character", 12}}}, {"end", {{"line", 3}, {"character", 24}}}}},
              {"text", "lookup_record"}}})}});
  const Conversation c = converse(start() + open(uri, kInvalid) + change + stop());
  // Keeps the whole params, because the version is checked as well as the list.
  std::vector<json> published;
  for (const auto& m : c.received) {
    if (m.value("method", "") == "textDocument/publishDiagnostics") published.push_back(m["params"]);
  }
  // One publication for the open and one for the change, each marked with the version it was
  // worked out from. A client can then tell stale diagnostics from current ones.
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0]["version"], 1);
  EXPECT_EQ(published[1]["version"], 2);
  auto mentionsLookup = [](const json& list) {
    for (const auto& d : list) {
      if (d["message"].get<std::string>().find("lookup_recrd") != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(mentionsLookup(published[0]["diagnostics"]));
  // Only the misspelt action is gone; the other mistakes in the text were not touched.
  EXPECT_FALSE(mentionsLookup(published[1]["diagnostics"]));

  const Conversation closed = converse(start() + open(uri, kInvalid) +
                                       notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}) + stop());
  EXPECT_TRUE(closed.Diagnostics(uri).empty());
  // A null is also empty, so this tells a list that was cleared from one never published.
  EXPECT_TRUE(closed.Diagnostics(uri).is_array());
}

TEST(SessionTest, AChangeOutsideTheDocumentIsLeftOutAndSaid) {
  const std::string uri = "file:///e.yaml";
  const std::string change = notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", 2}}},
       {"contentChanges",
        json::array(
            {{{"range", {{"start", {{"line", 50}, {"character", 0}}}, {"end", {{"line", 51}, {"character", 0}}}}},
              {"text", "x"}}})}});
  const Conversation c = converse(start() + open(uri, "name: a\n") + change + stop());
  EXPECT_NE(c.log.find("outside the document"), std::string::npos) << c.log;
  EXPECT_EQ(c.code, 0);
}

TEST(SessionTest, ADocumentOverTheSizeLimitGetsOneError) {
  std::string text = "name: big\ncomment: \"";
  // The padding alone is as long as the limit, so the text around it puts the document over. The
  // message carrying it must stay within kMaxMessageBytes, or it would be refused before the
  // document is opened.
  text.append(static_cast<size_t>(schema::kMaxDefinitionFileSize), 'x');
  text += "\"\n";
  const Conversation c = converse(start() + open("file:///big.yaml", text) + stop());
  const json d = c.Diagnostics("file:///big.yaml");
  // The size is the only thing reported: no further problems from a text that was too large to
  // read.
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NE(d[0]["message"].get<std::string>().find("file too large"), std::string::npos);
  EXPECT_EQ(d[0]["code"], std::string(schema::InfoOf(schema::ProblemKind::YamlSyntax).code));
}

}  // namespace
