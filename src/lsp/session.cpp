/*
 * Turns JSON-RPC messages into replies and changes of state. Handle parses the text, and dispatch
 * checks its shape, the life cycle and the method tables before it calls a handler; a request's
 * handler returns a result or throws, and dispatch makes the one response from either.
 * Notifications edit the open documents and mark them in due_, and PublishDue later checks the
 * marked ones and sends their diagnostics. The encoding settled in initialize governs the
 * positions handled afterwards.
 */
#include "lsp/session.h"

#include <algorithm>

#include "lsp/code_actions.h"
#include "lsp/diagnostics.h"
#include "lsp/framing.h"
#include "lsp/json_rpc.h"
#include "lsp/hover.h"
#include "lsp/navigation.h"
#include "lsp/protocol_json.h"
#include "lsp/symbols.h"
#include "lsp/yaml_lines.h"
#include "schema/definition_limit.h"
#include "schema/flow_def_reader.h"

namespace lsp {

namespace {

// The protocol's TextDocumentSyncKind.Incremental.
constexpr int kIncrementalSync = 2;

// An "id" of null, true or 1.5 is present but not valid, so such a message is refused with a null
// id instead of being taken for a notification.
bool isValidId(const nlohmann::json& id) { return id.is_string() || id.is_number_integer(); }

// The encoding the client offers that this server prefers: UTF-8 saves the
// counting, UTF-16 is what every client understands.
PositionEncoding chooseEncoding(const nlohmann::json& params) {
  // find() on a JSON value that is not an object gives end(), so odd or absent params fall through
  // to UTF-16.
  const auto general = params.find("capabilities");
  if (general == params.end() || !general->is_object()) return PositionEncoding::Utf16;
  const auto g = general->find("general");
  if (g == general->end() || !g->is_object()) return PositionEncoding::Utf16;
  const auto encodings = g->find("positionEncodings");
  if (encodings == g->end() || !encodings->is_array()) return PositionEncoding::Utf16;
  // The client's order of preference is not consulted: ["utf-16", "utf-8"] still selects UTF-8.
  // Entries that are not strings simply compare unequal.
  for (const auto& e : *encodings) {
    if (e == "utf-8") return PositionEncoding::Utf8;
  }
  return PositionEncoding::Utf16;
}

// The "strict" member of an options object, when it holds a boolean.
std::optional<bool> strictIn(const nlohmann::json& options) {
  if (!options.is_object()) return std::nullopt;
  const auto it = options.find("strict");
  if (it == options.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

Session::Session(Outbox& outbox, SessionOptions options, std::ostream* log)
    : outbox_(outbox), options_(std::move(options)), log_(log) {}

// The keys are views of string literals, which live as long as the program, so the table may keep
// them without copies. A new request needs its entry here and, where the protocol has one, its
// capability in initialize().
const std::map<std::string_view, Session::Request>& Session::requests() {
  static const std::map<std::string_view, Request> table{
      {"initialize", &Session::initialize},
      {"shutdown", &Session::shutdown},
      {"textDocument/completion", &Session::completion},
      {"textDocument/hover", &Session::hover},
      {"textDocument/definition", &Session::definition},
      {"textDocument/references", &Session::references},
      {"textDocument/prepareRename", &Session::prepareRename},
      {"textDocument/rename", &Session::rename},
      {"textDocument/documentSymbol", &Session::documentSymbol},
      {"textDocument/codeAction", &Session::codeAction},
  };
  return table;
}

const std::map<std::string_view, Session::Notification>& Session::notifications() {
  static const std::map<std::string_view, Notification> table{
      {"initialized", &Session::initialized},
      {"exit", &Session::exit},
      {"textDocument/didOpen", &Session::didOpen},
      {"textDocument/didChange", &Session::didChange},
      {"textDocument/didClose", &Session::didClose},
      {"textDocument/didSave", &Session::ignore},
      {"workspace/didChangeConfiguration", &Session::didChangeConfiguration},
  };
  return table;
}

void Session::logLine(std::string_view text) {
  if (log_ != nullptr) *log_ << "tavrine --lsp: " << text << "\n" << std::flush;
}

void Session::RefuseTooLarge(size_t length) {
  outbox_.Send(ErrorResponseOf(nullptr, ErrorCode::InvalidRequest,
                               "a message of " + std::to_string(length) + " bytes is larger than the " +
                                   std::to_string(kMaxMessageBytes) + " bytes this server reads"));
}

// The parsed message is passed on as mutable because didOpen moves the document's text out of it.
void Session::Handle(std::string_view body) {
  auto message = ReadMessage(body);
  if (!message) {
    outbox_.Send(ErrorResponseOf(nullptr, ErrorCode::ParseError, message.error().message()));
    return;
  }
  dispatch(*message);
}

// Sorts a message by what it carries: "id" and "method" make a request, "method" alone a
// notification, and no "method" an answer or an error. The checks run from the message's shape to
// the session's state to the method's name, so the first one that fails decides the error code.
void Session::dispatch(nlohmann::json& message) {
  if (!message.is_object()) {
    outbox_.Send(ErrorResponseOf(nullptr, ErrorCode::InvalidRequest, "a message must be a JSON object"));
    return;
  }
  const auto id = message.find("id");
  const auto method = message.find("method");
  const bool isRequest = id != message.end();
  if (method == message.end()) {
    // An answer to a request of ours: this server sends none it waits for.
    if (isRequest && (message.contains("result") || message.contains("error"))) return;
    // Only a valid id is echoed, since a client could not match any other; the rest are answered
    // with null.
    outbox_.Send(ErrorResponseOf(isRequest && isValidId(*id) ? *id : nlohmann::json(nullptr), ErrorCode::InvalidRequest,
                                 "a message must name its \"method\""));
    return;
  }
  const auto version = message.find("jsonrpc");
  if (!method->is_string() || version == message.end() || *version != "2.0" || (isRequest && !isValidId(*id))) {
    // A message with a string "method" but no "id" is a notification, which JSON-RPC never
    // answers, so a wrong "jsonrpc" there is dropped in silence.
    if (isRequest || !method->is_string()) {
      outbox_.Send(ErrorResponseOf(isRequest && isValidId(*id) ? *id : nlohmann::json(nullptr),
                                   ErrorCode::InvalidRequest,
                                   "not a JSON-RPC 2.0 message (\"jsonrpc\": \"2.0\", a string \"method\", an "
                                   "integer or string \"id\")"));
    }
    return;
  }
  const std::string name = method->get<std::string>();
  // Stands in for absent params and must outlive the handler call, because params may refer to it.
  nlohmann::json noParams = nlohmann::json::object();
  const auto paramsIt = message.find("params");
  nlohmann::json& params = paramsIt == message.end() ? noParams : *paramsIt;

  if (!isRequest) {
    // "exit" passes even before initialize, so a client that gives up early can still end the
    // process; the exit code is then 1.
    if (!initialized_ && name != "exit") return;  // dropped, as the protocol says
    const auto handler = notifications().find(name);
    if (handler == notifications().end()) {
      // Notifications starting with "$/" are optional in the protocol, so unknown ones are dropped
      // without a log line.
      if (name.rfind("$/", 0) != 0) logLine("ignored the notification " + name);
      return;
    }
    // A notification has no response to carry an error, so a handler's failure goes to the log and
    // the session carries on.
    try {
      (this->*handler->second)(params);
    } catch (const ParamsError& e) {
      logLine(name + ": " + e.message);
    } catch (const std::exception& e) {
      logLine(name + ": " + e.what());
    }
    return;
  }

  if (!initialized_ && name != "initialize") {
    outbox_.Send(ErrorResponseOf(*id, ErrorCode::ServerNotInitialized, "the server is not initialized yet"));
    return;
  }
  // This test precedes the shutdown one, so a second "initialize" after "shutdown" is still told
  // that the server is already initialized.
  if (initialized_ && name == "initialize") {
    outbox_.Send(ErrorResponseOf(*id, ErrorCode::InvalidRequest, "the server is already initialized"));
    return;
  }
  if (shutdown_) {
    outbox_.Send(ErrorResponseOf(*id, ErrorCode::InvalidRequest, "the server is shutting down"));
    return;
  }
  const auto handler = requests().find(name);
  if (handler == requests().end()) {
    outbox_.Send(ErrorResponseOf(*id, ErrorCode::MethodNotFound, "unknown method " + name));
    return;
  }
  try {
    // The handler finishes before anything is sent, so one that throws leads to an error response
    // alone, never to a result followed by an error.
    outbox_.Send(ResponseOf(*id, (this->*handler->second)(params)));
  } catch (const ParamsError& e) {
    outbox_.Send(ErrorResponseOf(*id, ErrorCode::InvalidParams, e.message));
  } catch (const RequestError& e) {
    outbox_.Send(ErrorResponseOf(*id, ErrorCode::RequestFailed, e.message));
  } catch (const std::exception& e) {
    outbox_.Send(ErrorResponseOf(*id, ErrorCode::InternalError, e.what()));
  }
}

nlohmann::json Session::initialize(const nlohmann::json& params) {
  // The request itself opens the session to other methods; the later "initialized" notification
  // changes nothing.
  initialized_ = true;
  encoding_ = chooseEncoding(params);
  // A client that sends no boolean "strict" leaves the value the server was started with.
  if (const auto it = params.find("initializationOptions"); it != params.end()) {
    if (auto strict = strictIn(*it)) options_.strict = *strict;
  }
  // Each provider named here has its handler in requests(); the two lists must change together, or
  // clients will call methods that are answered with MethodNotFound.
  nlohmann::json capabilities{
      {"positionEncoding", encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", kIncrementalSync}}},
      {"completionProvider", {{"triggerCharacters", {"$", ".", ":"}}}},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"documentSymbolProvider", true},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
  };
  return nlohmann::json{{"capabilities", capabilities},
                        {"serverInfo", {{"name", "tavrine"}, {"version", options_.version}}}};
}

nlohmann::json Session::shutdown(const nlohmann::json&) {
  // From here on requests are refused, and ExitCode() gives 0 instead of 1. Clearing due_ drops
  // the diagnostics still waiting.
  shutdown_ = true;
  due_.clear();
  return nullptr;
}

void Session::initialized(nlohmann::json&) {}

void Session::exit(nlohmann::json&) { exited_ = true; }

void Session::ignore(nlohmann::json&) {}

void Session::didChangeConfiguration(nlohmann::json& params) {
  const auto settings = params.find("settings");
  if (settings == params.end() || !settings->is_object()) return;
  // Either {"strict": ...} or the settings of this server's section.
  std::optional<bool> strict = strictIn(*settings);
  // The section is consulted only when the settings hold no boolean "strict" themselves, so a
  // value at the top level wins over one inside the section.
  if (const auto section = settings->find("tavrine"); !strict && section != settings->end()) {
    strict = strictIn(*section);
  }
  // An unchanged or missing value must not cause every open document to be checked again.
  if (!strict || *strict == options_.strict) return;
  options_.strict = *strict;
  // schedule() touches due_ and reads published_ but leaves documents_ alone, so the iteration
  // stays valid.
  for (const auto& [uri, doc] : documents_) schedule(uri);
}

// Returns a reference into documents_, good until that document is closed; request handlers do not
// alter the map. The uri goes out through the parameter because some callers need it for the
// locations they return.
const TextDocument& Session::documentOf(const nlohmann::json& params, std::string& uri) const {
  uri = StringMember(MemberOf(params, "textDocument"), "uri");
  const auto doc = documents_.find(uri);
  if (doc == documents_.end()) throw ParamsError{uri + " is not open"};
  return doc->second;
}

// OffsetOf serves only as the check here. The position comes back as the client sent it, so a
// character past the end of its line is accepted and not shortened: on a line of 5 characters, 99
// is returned as 99.
Position Session::positionIn(const TextDocument& doc, const nlohmann::json& params) const {
  const Position pos = PositionFrom(MemberOf(params, "position"));
  if (!doc.OffsetOf(pos, encoding_)) {
    throw ParamsError{"position " + std::to_string(pos.line) + ":" + std::to_string(pos.character) +
                      " is outside the document (" + std::to_string(doc.LineCount()) + " lines)"};
  }
  return pos;
}

nlohmann::json Session::completion(const nlohmann::json& params) {
  std::string uri;
  const TextDocument& doc = documentOf(params, uri);
  return Complete(doc, YamlLines(doc), positionIn(doc, params), encoding_, options_.instance);
}

nlohmann::json Session::hover(const nlohmann::json& params) {
  std::string uri;
  const TextDocument& doc = documentOf(params, uri);
  return HoverAt(doc, YamlLines(doc), positionIn(doc, params), encoding_);
}

nlohmann::json Session::definition(const nlohmann::json& params) {
  std::string uri;
  const TextDocument& doc = documentOf(params, uri);
  return DefinitionAt(uri, doc, YamlLines(doc), positionIn(doc, params), encoding_);
}

nlohmann::json Session::references(const nlohmann::json& params) {
  std::string uri;
  const TextDocument& doc = documentOf(params, uri);
  // The declaration is included unless the client says otherwise, also when "context" is absent.
  bool withDeclaration = true;
  if (const auto context = params.find("context"); context != params.end() && context->is_object()) {
    withDeclaration = context->value("includeDeclaration", true);
  }
  return ReferencesAt(uri, doc, YamlLines(doc), positionIn(doc, params), encoding_, withDeclaration);
}

nlohmann::json Session::prepareRename(const nlohmann::json& params) {
  std::string uri;
  const TextDocument& doc = documentOf(params, uri);
  return PrepareRenameAt(doc, YamlLines(doc), positionIn(doc, params), encoding_);
}

nlohmann::json Session::rename(const nlohmann::json& params) {
  std::string uri;
  const TextDocument& doc = documentOf(params, uri);
  std::string error;
  nlohmann::json edit =
      RenameAt(uri, doc, YamlLines(doc), positionIn(doc, params), encoding_, StringMember(params, "newName"), error);
  // The parameters were well formed but the rename cannot be done, so this becomes RequestFailed
  // and not InvalidParams.
  if (!error.empty()) throw RequestError{error};
  return edit;
}

nlohmann::json Session::documentSymbol(const nlohmann::json& params) {
  std::string uri;
  const TextDocument& doc = documentOf(params, uri);
  // A text over the definition size limit gets an empty outline without being parsed.
  if (doc.Text().size() > static_cast<size_t>(schema::kMaxDefinitionFileSize)) return nlohmann::json::array();
  const auto def = schema::Parse(doc.Text());
  if (!def) return nlohmann::json::array();  // the outline waits for a document that reads
  return DocumentSymbols(*def, doc, YamlLines(doc), encoding_);
}

nlohmann::json Session::codeAction(const nlohmann::json& params) {
  std::string uri;
  const TextDocument& doc = documentOf(params, uri);
  const auto& context = MemberOf(params, "context");
  return CodeActions(uri, doc, MemberOf(context, "diagnostics"), encoding_);
}

// Opening a uri that is already open replaces its text and version. The version and uri are read
// before the text is moved, and nothing reads the message's text after that.
void Session::didOpen(nlohmann::json& params) {
  const auto& item = MemberOf(params, "textDocument");
  const std::string uri = StringMember(item, "uri");
  const int64_t version = IntMember(item, "version");
  (void)StringMember(item, "text");  // a ParamsError unless it is a string
  // The check above has to come first: operator[] on a mutable JSON object inserts a null for a
  // missing key instead of failing.
  std::string& text = params["textDocument"]["text"].get_ref<std::string&>();
  documents_[uri] = TextDocument(std::move(text), version);  // taken from the message, not copied
  schedule(uri);
}

void Session::didChange(nlohmann::json& params) {
  const auto& id = MemberOf(params, "textDocument");
  const std::string uri = StringMember(id, "uri");
  const auto doc = documents_.find(uri);
  if (doc == documents_.end()) throw ParamsError{"a change to " + uri + ", which is not open"};
  const int64_t version = IntMember(id, "version");
  const auto& changes = MemberOf(params, "contentChanges");
  if (!changes.is_array()) throw ParamsError{"\"contentChanges\" must be an array"};
  // Changes apply in array order, each range counted in the text the previous change left. After
  // inserting "ab" at 0:0, a following change at 0:2 lands right behind it.
  for (const auto& change : changes) {
    std::optional<Range> range;
    // Without a range the change carries the whole new text, and Apply replaces everything.
    if (change.contains("range")) range = RangeFrom(change.at("range"));
    if (!doc->second.Apply(range, StringMember(change, "text"), version, encoding_)) {
      // The client's copy and ours differ from here on: say so, and keep
      // ours whole rather than guess.
      logLine("a change to " + uri + " names a range outside the document; the change is left out");
    }
  }
  // One call covers the whole array, so a notification with many changes leads to one check.
  schedule(uri);
}

void Session::didClose(nlohmann::json& params) {
  const std::string uri = StringMember(MemberOf(params, "textDocument"), "uri");
  documents_.erase(uri);
  // Forgetting both times drops a check still waiting and lets a reopened document be checked at
  // once, with no debounce left over from before.
  due_.erase(uri);
  published_.erase(uri);
  // The client keeps showing the last list it was sent, so an empty one is needed to clear it.
  outbox_.Send(
      NotificationOf("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", nlohmann::json::array()}}));
}

// Sets the time of the next check to now or to the last publication plus the debounce, whichever
// is later. With 50 ms and a publication at 100, a change at 120 is due at 150, one at 130 joins
// it, and one at 400 is due at 400.
void Session::schedule(const std::string& uri) {
  if (due_.count(uri) != 0) return;  // already waiting: this change joins the others
  const Clock::time_point now = Clock::now();
  const auto last = published_.find(uri);
  due_[uri] = last == published_.end() ? now : std::max(now, last->second + options_.debounce);
}

void Session::publish(const std::string& uri) {
  const auto doc = documents_.find(uri);
  if (doc == documents_.end()) return;
  // Taken before the check runs, so the debounce counts from its start and a slow check does not
  // lengthen the wait by its own duration.
  published_[uri] = Clock::now();
  nlohmann::json list = nlohmann::json::array();
  for (const auto& d : Diagnose(doc->second, options_.strict, encoding_)) list.push_back(DiagnosticJson(d));
  outbox_.Send(NotificationOf("textDocument/publishDiagnostics",
                              {{"uri", uri}, {"version", doc->second.Version()}, {"diagnostics", std::move(list)}}));
}

// Publishes each entry due by `now` and gives the earliest of the rest, or nothing when none wait.
// Passing the largest time point therefore empties due_ in one call.
std::optional<Clock::time_point> Session::PublishDue(Clock::time_point now) {
  std::optional<Clock::time_point> next;
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->second <= now) {
      // Copied because erasing the entry destroys the key. The entry goes before publish(), which
      // does not touch due_, so the iterator remains valid.
      const std::string uri = it->first;
      it = due_.erase(it);
      publish(uri);
    } else {
      if (!next || it->second < *next) next = it->second;
      ++it;
    }
  }
  return next;
}

}  // namespace lsp
