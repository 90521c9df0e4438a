#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "lsp/completion.h"
#include "lsp/outbox.h"
#include "lsp/text_document.h"

namespace lsp {

using Clock = std::chrono::steady_clock;

struct SessionOptions {
  // Unknown keys count as errors, as `--validate --strict` counts them; the
  // client's initialization option "strict" overrides it.
  bool strict = false;
  // The shortest time between two publications of a document's
  // diagnostics: a change after a pause is checked at once, and the changes
  // of a burst (fast typing, a paste, a replace-all) that follow within this
  // time are checked together when it has passed.
  std::chrono::milliseconds debounce{50};
  std::string version;  // this program's, told to the client
  // Names from an instance for completion, fetched before the session starts.
  InstanceNames instance;
};

// One client's conversation: the protocol's life cycle (initialize,
// shutdown, exit), the open documents and the requests about them. It reads
// whole messages and answers through the outbox; it keeps no clock and no
// thread of its own: the server decides when diagnostics fall due. Not safe
// for use from two threads at once.
class Session {
 public:
  Session(Outbox& outbox, SessionOptions options, std::ostream* log);

  // Handles the text of one message: a request is answered (a result or an
  // error), a notification acted on, anything unreadable refused as JSON-RPC
  // says.
  void Handle(std::string_view body);
  // A message longer than the server reads: refused, its id unknown.
  void RefuseTooLarge(size_t length);

  // Publishes the diagnostics of the documents whose wait has ended by `now`;
  // returns when the next one falls due.
  std::optional<Clock::time_point> PublishDue(Clock::time_point now);

  // Whether the client said "exit", and the process's exit code then: 0 after
  // "shutdown", 1 without.
  bool Exited() const { return exited_; }
  int ExitCode() const { return shutdown_ ? 0 : 1; }
  bool ShutDown() const { return shutdown_; }

 private:
  using Request = nlohmann::json (Session::*)(const nlohmann::json& params);
  // A notification's handler may take what it keeps (a document's text) out
  // of the message rather than copy it.
  using Notification = void (Session::*)(nlohmann::json& params);

  void dispatch(nlohmann::json& message);
  void logLine(std::string_view text);

  nlohmann::json initialize(const nlohmann::json& params);
  nlohmann::json shutdown(const nlohmann::json& params);
  void initialized(nlohmann::json& params);
  void exit(nlohmann::json& params);
  nlohmann::json completion(const nlohmann::json& params);
  nlohmann::json hover(const nlohmann::json& params);
  nlohmann::json definition(const nlohmann::json& params);
  nlohmann::json references(const nlohmann::json& params);
  nlohmann::json prepareRename(const nlohmann::json& params);
  nlohmann::json rename(const nlohmann::json& params);
  nlohmann::json documentSymbol(const nlohmann::json& params);
  nlohmann::json codeAction(const nlohmann::json& params);
  void didOpen(nlohmann::json& params);
  void didChange(nlohmann::json& params);
  void didClose(nlohmann::json& params);
  void didChangeConfiguration(nlohmann::json& params);
  void ignore(nlohmann::json& params);

  // The open document a request names, and the place in it; a ParamsError
  // when it is not open or the place is outside it.
  const TextDocument& documentOf(const nlohmann::json& params, std::string& uri) const;
  Position positionIn(const TextDocument& doc, const nlohmann::json& params) const;

  void schedule(const std::string& uri);
  void publish(const std::string& uri);

  static const std::map<std::string_view, Request>& requests();
  static const std::map<std::string_view, Notification>& notifications();

  Outbox& outbox_;
  SessionOptions options_;
  std::ostream* log_;
  PositionEncoding encoding_ = PositionEncoding::Utf16;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  std::map<std::string, TextDocument> documents_;
  std::map<std::string, Clock::time_point> due_;        // documents waiting for their diagnostics
  std::map<std::string, Clock::time_point> published_;  // when each document's were last published
};

}  // namespace lsp
