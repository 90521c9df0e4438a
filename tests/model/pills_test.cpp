/*
 * Data pills are followed from the cached label text to their uses: parsing, finding the trigger's
 * table and fields, making display names, replacing "{{name}}" references, and filling step inputs
 * and input variables. Where the production code takes a fast route, the tests set a plainer one
 * beside it and demand the same result: the document reader for parsing, a direct replacement loop
 * or a scanner for references, and a finished display map for the resolver that makes displays on
 * first use.
 */
#include "model/pills.h"

#include <gtest/gtest.h>

#include <random>

#include "fuzz/pill_scan.h"
#include "model/flow_json.h"
#include "model/label_cache.h"
#include "model/label_cache_detail.h"
#include "model/pills_detail.h"

namespace {

// A pill name that starts with a step id like this one belongs to that step.
const std::string kStep = "4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13";
// The UTF-8 bytes of U+279B, the arrow that parts the pieces of a label; displays use U+2192 with
// spaces around it instead.
const std::string kSep = "\xe2\x9e\x9b";

TEST(LabelCacheTest, ParsesPillsAndDerivedFlags) {
  // Member names are matched without regard to case, as "Name" and "LABEL" show. The five pills
  // differ in what their flags are derived from: the name, the attributes or the type.
  auto pills = model::ParseLabelCache(R"([
    {"name":")" + kStep + R"(.__action_status__","label":"x","type":"object"},
    {"Name":"a","LABEL":"A","type":"array.string","attributes":{"visible_in_ui":"false","child_label":"Item"},
     "choices":[{"label":"One","value":"1","order":100,"reference":true,"used":true,"parameters":{"k":"v"}}],
     "usedInstances":{"s1":["in"]}},
    {"name":"b","type":"array.string","attributes":{"visible_in_ui":"0","dynamic":"true"}},
    {"name":"c","type":"dynamic_object"},
    {"name":"d","type":"array.string"}
  ])");
  ASSERT_TRUE(pills.ok()) << pills.error().message();
  ASSERT_EQ(pills->size(), 5u);
  const auto& p = *pills;
  EXPECT_TRUE(p[0].IsErrorOutput);
  // A pill is visible unless told otherwise; "false" hides the second one, while "0" does not hide
  // the third.
  EXPECT_TRUE(p[0].VisibleInUI);
  EXPECT_EQ(p[1].Name, "a");
  EXPECT_EQ(p[1].Label, "A");
  EXPECT_FALSE(p[1].VisibleInUI);
  // The array's element description comes from the attributes, here with "child_label" as its
  // label.
  ASSERT_TRUE(p[1].ArrayChild.has_value());
  EXPECT_EQ(p[1].ArrayChild->Label, "Item");
  EXPECT_TRUE(p[1].Choices[0].IsRef);
  EXPECT_EQ(p[1].Choices[0].Order, 100);
  EXPECT_EQ(p[1].UsedBy.at("s1"), std::vector<std::string>{"in"});
  EXPECT_TRUE(p[2].VisibleInUI);
  // Either the "dynamic" attribute or the type "dynamic_object" is enough to set this flag.
  EXPECT_TRUE(p[2].IsDynamic);
  EXPECT_TRUE(p[3].IsDynamic);
  EXPECT_FALSE(p[4].ArrayChild.has_value());  // no attributes, no element description
}

TEST(LabelCacheTest, EmptyAndBadTexts) {
  // An empty text counts as a cache without pills and not as an error.
  EXPECT_TRUE(model::ParseLabelCache("")->empty());
  EXPECT_TRUE(model::ParseLabelCache("[]")->empty());
  // One member of the wrong type fails the whole text; the good pills are not returned in part.
  for (const char* bad : {"{", "{}", R"([{"name":1}])", R"([{"attributes":{"a":1}}])",
                          R"([{"choices":[{"order":"1"}]}])", R"([{"usedInstances":{"s":"x"}}])", "[5]"}) {
    EXPECT_FALSE(model::ParseLabelCache(bad).ok()) << bad;
  }
  // Damaged caches from an instance: nested far too deep, or cut off.
  for (const std::string& bad :
       {std::string(100000, '[') + std::string(100000, ']'), std::string(R"([{"name":"a","label":"b")")}) {
    EXPECT_FALSE(model::ParseLabelCache(bad).ok()) << bad;
  }
}

// Texts simdjson reads differently from nlohmann-json, or not at all: the
// pills and errors must be those of the document reader all the same.
TEST(LabelCacheTest, FastPathReadsAsTheDocumentReader) {
  // Comparing the written JSON covers the pills' members at once, without a comparison of each
  // field.
  auto json = [](std::vector<model::DataPill> pills) {
    model::Flow f;
    f.DataPills = std::move(pills);
    return model::FlowToJSON(f);
  };
  // Inside the list and the object these 996 brackets reach 998 levels, and the later text with
  // one more list reaches 999, so two neighbouring depths are tried.
  const std::string deep = std::string(996, '[') + std::string(996, ']');
  // The texts gather repeated keys, keys that differ only in case, numbers too large for their
  // type, nulls among the pills, a byte order mark, a lone surrogate and text after the end.
  const std::string texts[] = {
      R"([{"name":"a","NAME":"b","Name":"c"}])",
      R"([{"NAME":"b","Name":"c","nAme":"d"}])",
      R"([{"name":5,"name":"later wins"}])",
      R"([{"label":"x","LABEL":7}])",
      // U+0130 lowers to "i" and U+212A (Kelvin) to "k".
      R"([{"name":"n","choices":[{"\u0130mage":"img","\u212Aey":1,"ORDER":2.5,"used":null}]}])",
      R"([{"name":"n","choices":[{"order":18446744073709551616}]}])",
      R"([{"name":"n","choices":[{"order":1e400}]}])",
      R"([{"name":"n","usedInstances":{"s":["a",null],"s":["b"],"t":null}}])",
      R"([{"name":"n","attributes":{"k":1,"k":"v"}}])",
      R"([{"name":"n","attributes":{"k":"v","k":1}}])",
      R"([null,{"name":"n","type":"array.x","attributes":{"child_label":"c"}},null])",
      R"([{"name":"n","other":)" + deep + "}]",
      R"([{"name":"n","other":[)" + deep + "]}]",
      "\xEF\xBB\xBF[{\"name\":\"bom\"}]",
      R"([{"name":"\ud800"}])",
      "null",
      "{}",
      R"([{"name":"n"}] [])",
  };
  for (const auto& text : texts) {
    auto fast = model::ParseLabelCache(text);
    auto document = model::detail::parseLabelCacheDocument(text);
    // Both readers must agree on success first; after a failure there are no pills to compare,
    // only messages.
    ASSERT_EQ(fast.ok(), document.ok()) << text;
    if (!document.ok()) {
      EXPECT_EQ(fast.error().message(), document.error().message()) << text;
      continue;
    }
    EXPECT_EQ(json(*fast), json(*document)) << text;
  }
}

TEST(TriggerInfoTest, TableAndFields) {
  std::vector<model::DataPill> pills(4);
  pills[0].Name = "Created_1.current";
  pills[0].Reference = "incident";
  pills[0].RefDisplay = "Incident";
  pills[1].Name = "Created_1.current.caller_id.email";
  pills[1].Label = "Trigger" + kSep + "Incident" + kSep + "Caller" + kSep + "Email";
  pills[1].Attributes = {{"catalogType", "email"}};
  pills[2].Name = "Updated_9.current.short";
  // With two pieces only the first is dropped, giving "Short". The four-piece label above loses
  // "Trigger" and "Incident" and gives "Caller → Email".
  pills[2].Label = "Trigger" + kSep + "Short";
  pills[3].Name = "Run_x";  // no path below the trigger: the record itself, without a reference
  // The pill for the record itself gives the table and its display but no field; fields come from
  // the pills with a path below it.
  auto info = model::ExtractTriggerInfo(pills);
  EXPECT_EQ(info.Table, "incident");
  EXPECT_EQ(info.TableDisplay, "Incident");
  ASSERT_EQ(info.Fields.size(), 2u);
  EXPECT_EQ(info.Fields[0].Path, "current.caller_id.email");
  EXPECT_EQ(info.Fields[0].Label, "Caller \xe2\x86\x92 Email");
  EXPECT_EQ(info.Fields[0].CatalogType, "email");
  EXPECT_EQ(info.Fields[1].Label, "Short");
  EXPECT_FALSE(model::detail::matchTriggerPrefix("Createdx").has_value());
  // The pair holds the matched prefix and the path. The path is what follows the first dot, "a.b"
  // for "Run_x.a.b", or what follows the prefix when there is no dot.
  EXPECT_EQ(model::detail::matchTriggerPrefix("Created or Updated_1.current")->first, "Created or Updated_");
  EXPECT_EQ(model::detail::matchTriggerPrefix("Created or Updated_1")->second, "1");
  EXPECT_EQ(model::detail::matchTriggerPrefix("Run_x.a.b")->second, "a.b");
}

TEST(PillDisplayTest, Forms) {
  const std::string a = " \xe2\x86\x92 ";
  // The name picks the form and the label supplies the words. For a trigger field the first two
  // pieces go, so "T → Rec → Field → Sub" shows "Field → Sub"; for the record itself only the
  // first goes. A label without an arrow is shown whole, whatever the name.
  struct Case {
    std::string name, label, want;
  } cases[] = {
      {"Created_1.current.x", "T" + a + "Rec" + a + "Field" + a + "Sub", "‹Trigger: Field" + a + "Sub›"},
      {"Created_1.current", "T" + a + "Rec", "‹Trigger: Rec›"},
      {"subflow.x", "Inputs" + a + "X", "‹Input: X›"},
      {"flow_variable.v", "Vars" + a + "V" + a + "W", "‹Var: V" + a + "W›"},
      {kStep + ".Record", "1 - Look Up" + a + "Group" + a + "Manager", "‹Step 1 - Look Up: Group" + a + "Manager›"},
      {kStep + ".Record", "Plain", "‹Plain›"},
      {"Created_1.current", "Plain", "‹Plain›"},
      {"other", "A" + a + "B", "‹A" + a + "B›"},
  };
  for (const auto& c : cases) EXPECT_EQ(model::detail::formatPillDisplay(c.name, c.label), c.want) << c.name;
}

// The definition: every map entry replaced in turn, all occurrences each.
std::string naiveResolve(std::string text, const model::PillDisplayMap& m) {
  if (text.find("{{") == std::string::npos) return text;
  for (const auto& [name, display] : m) {
    const std::string ref = "{{" + name + "}}";
    // The search goes on behind the inserted display, so replaced text is not scanned again for
    // the same name.
    for (size_t p = text.find(ref); p != std::string::npos; p = text.find(ref, p + display.size())) {
      text.replace(p, ref.size(), display);
    }
  }
  return text;
}

TEST(ResolvePillReferencesTest, MatchesTheDefinition) {
  const model::PillDisplayMap m{{"a", "‹A›"}, {"b.c", "‹BC›"}, {"x}", "‹X›"}};
  EXPECT_EQ(model::detail::resolvePillReferences("{{a}}={{a}} and {{zz}} {{b.c}}", m), "‹A›=‹A› and {{zz}} ‹BC›");
  // The inner pair of braces belongs to the reference and the outer brace on either side stays.
  EXPECT_EQ(model::detail::resolvePillReferences("{{{a}}}", m), "{‹A›}");
  EXPECT_EQ(model::detail::resolvePillReferences("no refs", m), "no refs");
  // The fixed seed gives the same texts on each run, so a failure can be repeated. The pieces are
  // chosen to form whole, broken and nested references often.
  std::mt19937 rng(7);
  const char* pieces[] = {"{{", "}}", "a", "b.c", "{", "}", " ", "x"};
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) text += pieces[rng() % 8];
    // Neither name holds a brace, so references cannot overlap and the order of the replacements
    // does not matter. That is what lets the simple loop serve as the measure.
    const model::PillDisplayMap small{{"a", "‹A›"}, {"b.c", "‹BC›"}};
    EXPECT_EQ(model::detail::resolvePillReferences(text, small), naiveResolve(text, small)) << text;
  }
}

TEST(ResolvePillReferencesTest, BraceRunsAndNamesWithBraces) {
  // Names with braces make references overlap: in "{{{a}}" both "{a" and "a" fit. The order of
  // replacement then matters, and so the comparison here is with the scanner.
  const model::PillDisplayMap m{{"a", "‹A›"}, {"{a", "‹LA›"}, {"x}", "‹X›"}, {"", "‹E›"}, {"a{{a", "‹AA›"}};
  std::mt19937 rng(11);
  const char* pieces[] = {"{{", "}}", "a", "{", "}", "x", "{{{", "}}}"};
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    const int n = static_cast<int>(rng() % 14);
    for (int k = 0; k < n; ++k) text += pieces[rng() % 8];
    EXPECT_EQ(model::detail::resolvePillReferences(text, m), fuzz::ScanResolve(text, m)) << text;
  }
  // Long runs of braces (once quadratic in the run's length).
  const std::string run(400000, '{');
  const model::PillDisplayMap one{{"a", "‹A›"}};
  // The two braces next to the "a" open the reference, so 399,998 of the 400,000 stay in front of
  // the display.
  EXPECT_EQ(model::detail::resolvePillReferences(run + "a}}" + run + "}}", one), run.substr(2) + "‹A›" + run + "}}");
  EXPECT_EQ(model::detail::resolvePillReferences(run + "}}", one), run + "}}");
  std::string pairs;
  // Each "{{" here is followed by a single "}". The last brace completes "{{}}", a reference to
  // the empty name, which this map lacks, so the text comes back unchanged.
  for (int i = 0; i < 100000; ++i) pairs += "{{}";
  EXPECT_EQ(model::detail::resolvePillReferences(pairs + "}", one), pairs + "}");
}

TEST(BuildPillDisplayMapTest, SkipsUnlabelledAndLaterWins) {
  std::vector<model::DataPill> pills(3);
  pills[0].Name = "p";
  pills[0].Label = "First";
  pills[1].Name = "p";
  pills[1].Label = "Second";
  pills[2].Name = "q";
  auto m = model::detail::buildPillDisplayMap(pills);
  EXPECT_EQ(m.at("p"), "‹Second›");
  // A pill without a label gets no entry, so a reference to it keeps its braces.
  EXPECT_EQ(m.count("q"), 0u);
}

TEST(PillResolverTest, DisplaysMadeOnFirstUseMatchTheDisplayMap) {
  const std::string id = "4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13";
  const std::pair<std::string, std::string> namesAndLabels[] = {{id + ".Record", "1 - Look Up" + kSep + "Record"},
                                                                {"subflow.caller", "Input" + kSep + "Caller"},
                                                                {"subflow.caller", "Subflow Inputs" + kSep + "Caller"},
                                                                {"flow_variable.n", ""},
                                                                {"{a", "Braced"}};
  std::vector<model::DataPill> pills;
  for (const auto& [name, label] : namesAndLabels) {
    pills.emplace_back().Name = name;
    pills.back().Label = label;
  }
  // One resolver is built from the pills and the other from the finished map. They must agree on a
  // repeated name, an unlabelled pill, a name with a brace and a name that merely begins like a
  // known one.
  const model::PillResolver lazy(pills);
  const model::PillDisplayMap displays = model::detail::buildPillDisplayMap(pills);
  const model::PillResolver eager(displays);
  for (const std::string& text :
       std::vector<std::string>{"{{" + id + ".Record}} and {{subflow.caller}}", "{{flow_variable.n}}",
                                "{{{a}} {{subflow.caller}}{{" + id + ".Record}}", "{{subflow.callers}}", ""}) {
    EXPECT_EQ(lazy.Resolve(text), eager.Resolve(text)) << text;
  }
  EXPECT_EQ(lazy.Resolve("{{subflow.caller}}"), "‹Input: Caller›");  // the later pill
}

TEST(EnrichInputsTest, WiresByLowerCasedNameAndAppendsUnknown) {
  auto s = std::make_shared<model::Step>();
  s->UIID = "s1";
  // The input starts with an empty value; the pill that lists "table" as used by "s1" fills it,
  // although the names differ in case.
  s->Inputs.push_back(model::StepInput{"Table", "Table", "", "", "", "", "", "", false, "", 1});
  std::vector<model::StepPtr> roots{s};
  std::vector<model::DataPill> pills(3);
  pills[0].Name = "p1";
  pills[0].Label = "One" + kSep + "Two";
  pills[0].UsedBy = {{"s1", {"table"}}};
  pills[1].Name = "p2";
  pills[1].Label = "Other";
  pills[1].UsedBy = {{"s1", {"extra"}}};
  pills[2].Name = "x.__action_status__";
  // An error output is passed over: its use in "errors" adds no input, which is why two inputs
  // remain and not three.
  pills[2].IsErrorOutput = true;
  pills[2].UsedBy = {{"s1", {"errors"}}};
  model::enrichStepInputsFromPills(roots, pills);
  ASSERT_EQ(s->Inputs.size(), 2u);
  EXPECT_EQ(s->Inputs[0].Value, "One \xe2\x86\x92 Two");
  EXPECT_EQ(s->Inputs[0].ValueType, "pill");
  // A use that matches no existing input is appended, with its name doubling as the label.
  EXPECT_EQ(s->Inputs[1].Name, "extra");
  EXPECT_EQ(s->Inputs[1].Label, "extra");
}

TEST(EnrichInputDataFlowTest, RecordsConsumers) {
  std::vector<model::Variable> inputs(2);
  inputs[0].Element = "incident";
  inputs[1].Element = "unused";
  std::vector<model::DataPill> pills(2);
  pills[0].Name = "subflow.incident";  // no consumers: passed over
  pills[1].Name = "subflow.incident";
  pills[1].UsedBy = {{"0c9e7a55-3f1d", {"a", "b"}}, {"1d0f", {"c"}}};
  // The long consumer id is shortened to "0c9e7a55" and the short one is kept whole. Field names
  // are joined by commas and consumers by "; ". A variable that no pill names gets no entry.
  model::enrichInputDataFlow(inputs, pills);
  EXPECT_EQ(inputs[0].Attributes.at("_data_flow"), "0c9e7a55(a,b); 1d0f(c)");
  EXPECT_TRUE(inputs[1].Attributes.empty());
}

}  // namespace
