/*
 * Builds a large synthetic flow and renders it as Table API style JSON pages. GenerateLargeFlow
 * makes blocks and action steps, packs the values of each action as base64 gzip, and stores the
 * pills as one JSON string in the flow's label cache; GenerateLargeFlowBodies pages that same
 * data. Nothing is random: ids, order and links follow from the step number, so they repeat from
 * run to run. The scale multiplies the step count, with 1 giving 2000 steps, 400 of them blocks.
 */
#include "datagen.h"

#include <sodium.h>
#include <zlib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace datagen {

std::string CompressBase64Gzip(const std::string& text, int members) {
  std::string raw;
  // With several members the text is cut into equal parts, the last one shorter: 10 bytes in 3
  // members give 4, 4 and 2. Rounding up can yield fewer members than asked, as 4 bytes in 3
  // members make two parts of 2.
  const size_t step = members > 1 ? text.size() / static_cast<size_t>(members) + 1 : text.size();
  size_t start = 0;
  // The body runs at least once, so empty text still gives one valid gzip member.
  do {
    const std::string part = text.substr(start, step);
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The buffer is at least the worst-case size, so a single deflate call with Z_FINISH can
    // complete.
    std::string out(deflateBound(&zs, part.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    zs.avail_in = static_cast<uInt>(part.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    raw += out;
    start += step;
  } while (start < text.size());
  std::string b64(sodium_base64_encoded_len(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64.find('\0'));
  return b64;
}

namespace {

// Makes a repeatable id in UUID form. The product wraps as unsigned, and the last group is n
// itself, which keeps ids distinct: 1 gives 9e3779b1-0001-4001-8000-000000000001.
std::string uuid(int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-8%03x-%012x", n * 2654435761u, n & 0xffff, n & 0xfff,
                (n >> 12) & 0xfff, n);
  return buf;
}

sn::DisplayValue v(const std::string& s) { return sn::DisplayValue{s, ""}; }

}  // namespace

sn::FlowData GenerateLargeFlow(int scale) {
  const int steps = 2000 * scale;
  sn::FlowData d;
  d.Flow = std::make_shared<sn::SNFlow>();
  d.Flow->SysID = v("0123456789abcdef0123456789abcdef");
  d.Flow->Name = v("Generated flow");
  d.Flow->Type = v("flow");

  nlohmann::json pills = nlohmann::json::array();
  // Every fifth step is a block (If or For Each) holding the next four steps.
  std::string parent;
  for (int i = 0; i < steps; ++i) {
    const std::string ui = uuid(i + 1);
    // Step 0 is a block, so parent is set before the first action needs it. Only multiples of five
    // get here, so blocks alternate between If and For Each.
    if (i % 5 == 0) {
      sn::SNFlowLogic l;
      l.SysID = v("logic" + std::to_string(i));
      l.UIID = v(ui);
      l.Order = v(std::to_string(i + 1));
      l.LogicDefinition = sn::DisplayValue{"", i % 10 == 0 ? "If" : "For Each"};
      d.FlowLogic.push_back(l);
      parent = ui;
    } else {
      sn::SNActionInstance a;
      a.SysID = v("action" + std::to_string(i));
      a.UIID = v(ui);
      a.Order = v(std::to_string(i + 1));
      a.ParentUIID = v(parent);
      a.ActionType = sn::DisplayValue{"type" + std::to_string(i % 20), "Update Record"};
      // Five values per action step, each naming pills of earlier steps.
      nlohmann::json values = nlohmann::json::array();
      for (int k = 0;
           k < 5 && d.ActionInstances.size() * 5 + static_cast<size_t>(k) < static_cast<size_t>(10000 * scale); ++k) {
        // Step i has the id uuid(i + 1), so uuid(i - k) belongs to step i - k - 1, always an
        // earlier one: i = 7 and k = 2 name step 4. The lower bound of 1 makes early steps point
        // at step 0.
        const std::string ref = uuid(std::max(1, i - k)) + ".out" + std::to_string(k);
        values.push_back({{"name", "field" + std::to_string(k)},
                          {"value", "state=2^assigned_to={{" + ref + "}}^notes=Generated text {{" + ref + "}}"},
                          {"displayValue", "Assigned to {{" + ref + "}}"},
                          {"parameter", {{"label", "Field " + std::to_string(k)}, {"type", "string"}}}});
      }
      a.Values = v(CompressBase64Gzip(nlohmann::json{{"inputs", values}}.dump()));
      d.ActionInstances.push_back(a);
    }
    // Ten pills per step.
    for (int k = 0; k < 10; ++k) {
      // The name has the same form as the references in the action values, so those find their
      // pill here.
      pills.push_back({{"name", ui + ".out" + std::to_string(k)},
                       {"label", std::to_string(i + 1) + " - Step\xe2\x9e\x9bOutput " + std::to_string(k)},
                       {"type", "string"},
                       {"usedInstances", {{uuid(i + 2), {"field" + std::to_string(k % 5)}}}}});
    }
  }
  d.Flow->LabelCache = v(pills.dump());
  return d;
}

namespace {

// Rows of `records` as Table API answers of at most `pageRows` rows each. A
// field's display value is its stored value when the record has none, as an
// instance shows plain text columns.
template <class T>
std::vector<std::string> tablePages(const std::vector<T>& records, size_t pageRows) {
  std::vector<std::string> pages;
  // The second half of the condition lets an empty list through once, giving one page with an
  // empty result. 1600 records at 500 rows give pages of 500, 500, 500 and 100.
  for (size_t start = 0; start < records.size() || (start == 0 && pages.empty()); start += pageRows) {
    nlohmann::json rows = nlohmann::json::array();
    for (size_t i = start; i < records.size() && i < start + pageRows; ++i) {
      nlohmann::json row = nlohmann::json::object();
      // Fields() pairs each JSON name with a member pointer, so a field is written only when its
      // record type lists it there.
      for (const auto& f : T::Fields()) {
        const sn::DisplayValue& dv = records[i].*(f.member);
        row[f.json] = {{"display_value", dv.DisplayValue.empty() ? dv.Value : dv.DisplayValue}, {"value", dv.Value}};
      }
      rows.push_back(std::move(row));
    }
    pages.push_back(nlohmann::json{{"result", std::move(rows)}}.dump());
    if (records.empty()) break;
  }
  return pages;
}

}  // namespace

size_t LargeFlowBodies::Bytes() const {
  size_t n = Flow.size();
  for (const auto& p : ActionPages) n += p.size();
  for (const auto& p : LogicPages) n += p.size();
  return n;
}

LargeFlowBodies GenerateLargeFlowBodies(int scale) {
  const sn::FlowData d = GenerateLargeFlow(scale);
  LargeFlowBodies b;
  // One record always makes exactly one page, so front() is valid.
  b.Flow = tablePages(std::vector<sn::SNFlow>{*d.Flow}, 1).front();
  b.ActionPages = tablePages(d.ActionInstances, 500);
  b.LogicPages = tablePages(d.FlowLogic, 500);
  return b;
}

}  // namespace datagen
