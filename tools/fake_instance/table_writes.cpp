// The Table API's writes and single-record reads of the fake instance.
#include <httplib.h>

#include <ctime>
#include <mutex>
#include <random>

#include "fake_instance.h"
#include "real_columns.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace fake {

namespace {

constexpr const char* kNotAuthenticated = R"({"error":{"message":"User Not Authenticated"},"status":"failure"})";
constexpr const char* kNoRecord =
    R"({"error":{"message":"No Record found","detail":"Record doesn't exist or ACL restricts the record retrieval"},"status":"failure"})";

// The fields the instance keeps itself; a write cannot set them.
constexpr const char* kSystemFields[] = {"sys_created_on", "sys_created_by", "sys_updated_on", "sys_updated_by",
                                         "sys_mod_count"};

// Error body in the same shape as the constants above, built as JSON so that quotes or backslashes
// in a message or a client's sys_id are escaped.
std::string failure(const std::string& message, const std::string& detail) {
  return nlohmann::json{{"error", {{"message", message}, {"detail", detail}}}, {"status", "failure"}}.dump();
}

// "YYYY-MM-DD HH:MM:SS" in UTC, as the instance stores date-times.
std::string nowUTC() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  // The Windows function takes its two arguments in the opposite order to the POSIX one.
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Draws 32 lowercase hex digits. The generator is shared by all server threads and keeps state,
// hence the lock. Uniqueness is not checked here; the insert handler repeats the call until no row
// of the table has the id.
std::string mintSysID() {
  static std::mutex mu;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard<std::mutex> lock(mu);
  static const char* kHex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id.push_back(kHex[rng() % 16]);
  return id;
}

// A written field as the instance stores it: text.
std::string storedText(const nlohmann::json& v) {
  // Strings are taken out raw, since dump() would store them with their quotes. Other values
  // become their JSON text: 5 is stored as "5", true as "true", an object as its serialized form.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  return v.dump();
}

// sys_id counts as a system field too, so an update cannot change a record's key; the insert
// handler reads it from the body on its own.
bool isSystemField(const std::string& name) {
  for (const char* f : kSystemFields) {
    if (name == f) return true;
  }
  return name == "sys_id";
}

// Linear search by sys_id, null when no row has it. The pointer goes into the array itself, so it
// holds only while mu_ is held and until a row is added or erased.
nlohmann::json* findRow(nlohmann::json& rows, const std::string& sysID) {
  for (auto& r : rows) {
    if (FieldOf(r, "sys_id").first == sysID) return &r;
  }
  return nullptr;
}

// Whether a write keeps `field` of `table`: in strict mode only the table's
// real columns, as an instance ignores any other field it is sent.
bool keeps(const Config& config, const std::string& table, const std::string& field) {
  if (isSystemField(field)) return false;
  if (!config.strictColumns) return true;
  const auto* columns = RealColumns(table);
  // A table without a known column list keeps whatever it is sent.
  return columns == nullptr || columns->count(field) > 0;
}

bool displayAll(const httplib::Request& req) { return req.get_param_value("sysparm_display_value") == "all"; }

}  // namespace

// Takes mu_ itself, so the caller must not hold it; a beforeWrite hook may call it, because the
// hook runs unlocked. Fields are set without the column filter, and the stamps come last, so a
// sys_updated_by among `fields` is overwritten, while a sys_mod_count of "4" among them ends as
// "5".
bool FakeInstance::EditRecord(const std::string& table, const std::string& sysID,
                              const std::map<std::string, std::string>& fields, const std::string& by) {
  std::lock_guard<std::mutex> lock(mu_);
  auto t = tables_.find(table);
  nlohmann::json* row = t == tables_.end() ? nullptr : findRow(t->second, sysID);
  if (row == nullptr) return false;
  for (const auto& [name, value] : fields) (*row)[name] = value;
  (*row)["sys_mod_count"] = std::to_string(util::ParseInt64OrZero(FieldOf(*row, "sys_mod_count").first) + 1);
  (*row)["sys_updated_on"] = nowUTC();
  (*row)["sys_updated_by"] = by;
  return true;
}

// The row goes in as given, without the column filter or a check for a duplicate sys_id. It is not
// entered in writtenRows_, so its bare fields are not resolved to the records they name when it is
// answered.
void FakeInstance::AddRecord(const std::string& table, nlohmann::json row, const std::string& by) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string now = nowUTC();
  row["sys_created_on"] = now;
  row["sys_created_by"] = by;
  row["sys_updated_on"] = now;
  row["sys_updated_by"] = by;
  row["sys_mod_count"] = "0";
  auto& rows = tables_[table];
  // A table named for the first time starts as JSON null here and becomes an empty array.
  if (!rows.is_array()) rows = nlohmann::json::array();
  rows.push_back(std::move(row));
}

// Called with mu_ held.
void FakeInstance::answerRow(const httplib::Request& req, httplib::Response& res, int status,
                             const nlohmann::json& row) const {
  res.status = status;
  ReferenceDisplays references;
  const bool all = displayAll(req);
  // The index is built from every table on each call, so it is made only when display values are
  // asked for and the row was inserted through the API.
  const bool resolve = all && writtenRows_.count(FieldOf(row, "sys_id").first) > 0;
  if (resolve) references = IndexReferenceDisplays(tables_);
  res.set_content(nlohmann::json{{"result", RenderRow(row, all, resolve ? &references : nullptr)}}.dump(),
                  "application/json");
}

void FakeInstance::installWrites() {
  auto& s = *server_;
  // A client using the fake as its proxy sends the whole URL as the target, so an optional scheme
  // and host may come before the path. The group does not capture, which keeps matches[1] the
  // table and matches[2] the sys_id in both forms.
  const std::string kViaProxy = "(?:https?://[^/]+)?";
  const std::string kTable = kViaProxy + R"(/api/now/table/([^/]+))";
  const std::string kRecord = kTable + R"(/([^/]+))";

  // What every write goes through before it acts: the log, the count, the
  // injected delay and status, and authentication. False when answered.
  auto admit = [this](const httplib::Request& req, httplib::Response& res) {
    logWriteBody(req.body);
    int nth = 0;
    {
      // The lock covers only the count. The hook below may call EditRecord, which locks the same
      // non-recursive mutex, and a delayed write must not block other requests.
      std::lock_guard<std::mutex> lock(mu_);
      nth = ++writes_;
    }
    if (auto b = config_.beforeWrite.find(nth); b != config_.beforeWrite.end() && b->second) b->second(*this);
    // Waits in 5 ms slices so that Stop is noticed; when cut short, the write still goes on to the
    // checks below.
    if (auto d = config_.writeDelay.find(nth); d != config_.writeDelay.end()) {
      // The write lands after the wait, as one in flight would; a stopping server cuts it short.
      const auto until = std::chrono::steady_clock::now() + d->second;
      while (!stopping_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    // Comes before authentication, so the injected status is answered whatever the credentials.
    // Refused writes use up a number as well: after a first write answered 401, the next one is
    // the second.
    if (auto st = config_.writeStatus.find(nth); st != config_.writeStatus.end()) {
      res.status = st->second;
      res.set_content(failure("Injected failure", "write " + std::to_string(nth)), "application/json");
      return false;
    }
    if (!authorized(req.get_header_value("Authorization"))) {
      res.status = 401;
      res.set_content(kNotAuthenticated, "application/json");
      return false;
    }
    return true;
  };

  s.Post(kTable, [this, admit](const httplib::Request& req, httplib::Response& res) {
    if (!admit(req, res)) return;
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object, so it gets the same 400 as an array or a number.
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
      res.status = 400;
      res.set_content(failure("Exception while reading request", "The payload is not a JSON object"),
                      "application/json");
      return;
    }
    const std::string table = req.matches[1];
    nlohmann::json row = nlohmann::json::object();
    for (auto it = body.begin(); it != body.end(); ++it) {
      if (keeps(config_, table, it.key())) row[it.key()] = storedText(*it);
    }
    // Read from the body, as `keeps` has left it out of the row. A missing, null or empty sys_id
    // means that one is minted.
    std::string sysID = body.contains("sys_id") ? storedText(body["sys_id"]) : "";
    if (!sysID.empty() && !util::IsSysID(sysID)) {
      res.status = 400;
      res.set_content(failure("Invalid sys_id", sysID), "application/json");
      return;
    }
    const std::string now = nowUTC();
    // Held to the end of the handler, so that no other insert can take the sys_id between the
    // duplicate check and push_back, and because answerRow needs it.
    std::lock_guard<std::mutex> lock(mu_);
    auto& rows = tables_[table];
    if (!rows.is_array()) rows = nlohmann::json::array();
    if (sysID.empty()) {
      do sysID = mintSysID();
      while (findRow(rows, sysID) != nullptr);
    } else if (findRow(rows, sysID) != nullptr) {
      // An instance refuses an insert whose sys_id a record of the table already has.
      res.status = 403;
      res.set_content(failure("Operation Failed", "Error during insert of " + table + " (" + sysID + ")"),
                      "application/json");
      return;
    }
    row["sys_id"] = sysID;
    row["sys_created_on"] = now;
    row["sys_created_by"] = config_.user;
    row["sys_updated_on"] = now;
    row["sys_updated_by"] = config_.user;
    row["sys_mod_count"] = "0";
    rows.push_back(row);
    // Must come before answerRow, which looks the sys_id up in this set to decide whether
    // references are resolved.
    writtenRows_.insert(sysID);
    if (table == "sys_hub_flow") writtenFlows_.insert(sysID);
    res.set_header("Location", BaseURL() + "/api/now/table/" + table + "/" + sysID);
    answerRow(req, res, 201, row);
  });

  // Serves both PATCH and PUT: fields missing from the body keep their values, even with PUT. An
  // empty object still raises sys_mod_count, "0" becoming "1".
  auto update = [this, admit](const httplib::Request& req, httplib::Response& res) {
    if (!admit(req, res)) return;
    const std::string table = req.matches[1], sysID = req.matches[2];
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
      res.status = 400;
      res.set_content(failure("Exception while reading request", "The payload is not a JSON object"),
                      "application/json");
      return;
    }
    std::lock_guard<std::mutex> lock(mu_);
    auto t = tables_.find(table);
    nlohmann::json* row = t == tables_.end() ? nullptr : findRow(t->second, sysID);
    if (row == nullptr) {
      res.status = 404;
      res.set_content(kNoRecord, "application/json");
      return;
    }
    for (auto it = body.begin(); it != body.end(); ++it) {
      // The bare text replaces the whole field, including a separate display value it may have
      // had.
      if (keeps(config_, table, it.key())) (*row)[it.key()] = storedText(*it);
    }
    (*row)["sys_mod_count"] = std::to_string(util::ParseInt64OrZero(FieldOf(*row, "sys_mod_count").first) + 1);
    (*row)["sys_updated_on"] = nowUTC();
    (*row)["sys_updated_by"] = config_.user;
    answerRow(req, res, 200, *row);
  };
  s.Patch(kRecord, update);
  s.Put(kRecord, update);

  s.Delete(kRecord, [this, admit](const httplib::Request& req, httplib::Response& res) {
    if (!admit(req, res)) return;
    const std::string table = req.matches[1], sysID = req.matches[2];
    // Checked before the lookup, so the status is answered even for a record that does not exist.
    if (auto st = config_.deleteStatus.find(table); st != config_.deleteStatus.end()) {
      res.status = st->second;
      res.set_content(failure("Operation Failed", "Delete refused in " + table), "application/json");
      return;
    }
    std::lock_guard<std::mutex> lock(mu_);
    auto t = tables_.find(table);
    nlohmann::json* row = t == tables_.end() ? nullptr : findRow(t->second, sysID);
    if (row == nullptr) {
      res.status = 404;
      res.set_content(kNoRecord, "application/json");
      return;
    }
    auto& rows = t->second;
    // JSON array elements lie next to each other in memory, so the distance from the first row is
    // the index that erase needs: 2 for the third row.
    rows.erase(rows.begin() + (row - &rows[0]));
    res.status = 204;
  });

  // Reads skip `admit`, so they neither advance the write count nor meet its delays and statuses.
  s.Get(kRecord, [this](const httplib::Request& req, httplib::Response& res) {
    if (!authorized(req.get_header_value("Authorization"))) {
      res.status = 401;
      res.set_content(kNotAuthenticated, "application/json");
      return;
    }
    // Kept until the answer is rendered, since `row` points into the table.
    std::lock_guard<std::mutex> lock(mu_);
    auto t = tables_.find(req.matches[1]);
    const nlohmann::json* row = t == tables_.end() ? nullptr : findRow(t->second, req.matches[2]);
    if (row == nullptr) {
      res.status = 404;
      res.set_content(kNoRecord, "application/json");
      return;
    }
    answerRow(req, res, 200, *row);
  });
}

}  // namespace fake
