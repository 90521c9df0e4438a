/*
 * Checks how step values get from their stored form, base64 over gzip over JSON, into flat lists
 * of StepValue, and how process flow data fills steps and stages. Most decoding tests compress a
 * JSON text and pass it to DecodeCompressedValues, then compare the values or the exact error.
 * Others call the detail functions directly, to see the decompressed bytes or to use the document
 * reader as the reference for the fast path. The wiring tests build small step trees and process
 * flow records by hand.
 */
#include "model/values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>

#include "model/values_detail.h"
#include "sn/processflow.h"
#include "support/records.h"

namespace {

using testsupport::Compress;

// A failed decode is recorded here as a test failure and comes back as an empty list, so the
// calling test carries on. Tests that expect an error call DecodeCompressedValues themselves.
std::vector<model::StepValue> decode(const std::string& json) {
  auto v = model::DecodeCompressedValues(Compress(json));
  EXPECT_TRUE(v.ok()) << v.error().message() << " for " << json;
  return v.ok() ? *v : std::vector<model::StepValue>{};
}

// Puts names and categories into one string in list order, so a single comparison covers order,
// flattening and category.
std::string summary(const std::vector<model::StepValue>& values) {
  std::string s;
  for (const auto& v : values) s += v.Name + ":" + v.Category + ";";
  return s;
}

TEST(DecodeValuesTest, ShapeAKeepsListOrderAndFlattensChildren) {
  auto v = decode(R"({"outputsToAssign":[{"name":"o"}],
                      "inputs":[{"name":"p","children":[{"name":"c1"},{"name":"c2"}]}],
                      "workflowInputs":[{"name":"w"}],"dynamicInputs":[{"name":"d"}],
                      "decisionTableInputs":[{"name":"t"}],"variables":[{"name":"v"}]})");
  // The order of the lists is fixed by the decoder, not by the JSON: outputs are written first
  // above but come third here. Children follow their parent directly and take its category, so p
  // is followed by c1 and c2.
  EXPECT_EQ(summary(v), "p:input;c1:input;c2:input;v:variable;o:output;d:dynamic;t:decision;w:workflow;");
}

TEST(DecodeValuesTest, ShapeBAndEntryMembers) {
  // Covers the fallbacks between members: "NAME" is found whatever its case, an empty displayValue
  // gives way to displayField, and an entry without a parameter label uses its name. The
  // fractional order must not make the entry fail.
  auto v = decode(R"([{"NAME":"a","value":"1","displayValue":"","displayField":"One",
                       "scriptActive":true,"parameter":{"label":"Label A","type":"string","mandatory":true,
                       "order":1.5,"maxsize":40}}, {"name":"b"}])");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].Name, "a");
  EXPECT_EQ(v[0].Label, "Label A");
  EXPECT_EQ(v[0].DisplayValue, "One");
  EXPECT_EQ(v[0].Type, "string");
  EXPECT_TRUE(v[0].Mandatory);
  EXPECT_TRUE(v[0].ScriptActive);
  EXPECT_EQ(v[0].Category, "input");
  EXPECT_EQ(v[1].Label, "b");
}

TEST(DecodeValuesTest, EmptyShapes) {
  EXPECT_TRUE(decode("{}").empty());
  EXPECT_TRUE(decode("[]").empty());
  EXPECT_TRUE(model::DecodeCompressedValues("").ok());
  // An object whose one known list is empty is refused, although "{}" and "[]" are accepted as no
  // values.
  auto onlyEmptyList = model::DecodeCompressedValues(Compress(R"({"inputs":[]})"));
  ASSERT_FALSE(onlyEmptyList.ok());
  EXPECT_EQ(onlyEmptyList.error().message(), "unrecognized values JSON format: {\"inputs\":[]}");
}

TEST(DecodeValuesTest, DamagedInputFailsCleanly) {
  const std::string longText(300, 'x');
  // The cases fail at successive stages: base64, gzip header, gzip data, then JSON. Cutting to 24
  // base64 characters leaves 18 bytes, enough for the fixed 10-byte gzip header but not for the
  // whole stream. In the long string case the opening quote counts towards the 100 quoted
  // characters, which leaves 99 of "x". The 5000 nested arrays must end in the ordinary format
  // error too.
  struct Case {
    std::string stored;
    std::string wantPrefix;
  } cases[] = {
      {"!!!not base64!!!", "illegal base64 data"},
      {"bm90IGd6aXAgZGF0YQ==", "gzip: invalid header"},
      {Compress("[1,2,3]").substr(0, 24), "unexpected EOF"},
      {Compress("\"" + longText + "\""), "unrecognized values JSON format: \"" + std::string(99, 'x')},
      {Compress(R"({"inputs":"x"})"), "unrecognized values JSON format: "},
      {Compress(R"([{"name":5}])"), "unrecognized values JSON format: "},
      {Compress(std::string(5000, '[') + std::string(5000, ']')), "unrecognized values JSON format: "},
  };
  for (const auto& c : cases) {
    auto v = model::DecodeCompressedValues(c.stored);
    ASSERT_FALSE(v.ok()) << c.stored;
    EXPECT_EQ(v.error().message().substr(0, c.wantPrefix.size()), c.wantPrefix);
  }
  // "%.100s": the quoted text is cut to 100 characters.
  auto cut = model::DecodeCompressedValues(Compress("\"" + longText + "\""));
  EXPECT_EQ(cut.error().message().size(), std::string("unrecognized values JSON format: ").size() + 100);
}

TEST(DecodeValuesTest, ChecksumAndMultipleMembersAndLineBreaks) {
  std::string stored = Compress(R"([{"name":"a"},{"name":"b"}])", 3);
  std::string wrapped;
  // Breaks after 10 characters fall inside the 4-character groups of base64, so the decoder has to
  // drop them before it groups.
  for (size_t i = 0; i < stored.size(); i += 10) wrapped += stored.substr(i, 10) + "\r\n";
  EXPECT_EQ(summary(*model::DecodeCompressedValues(wrapped)), "a:input;b:input;");

  auto raw = model::detail::decompressBase64Gzip(Compress("hello"));
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw->view(), "hello");
}

TEST(DecodeValuesTest, DecompressedSizeIsCapped) {
  // A small stored value that expands far beyond the cap.
  const std::string bomb = Compress(std::string(model::kMaxDecompressedValues + 1000, ' '));
  // Reaching the cap is no error at this level: the result is cut to exactly the cap and the last
  // 1000 spaces are lost.
  auto raw = model::detail::decompressBase64Gzip(bomb);
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw->size(), model::kMaxDecompressedValues);
}

#ifdef __linux__
// A figure of /proc/self/status ("VmHWM", "VmRSS") in bytes.
size_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Matching at position 0 keeps the field name from being found further along a line. stoul
    // skips the blanks before the number and stops at the unit, and the factor 1024 turns the kB
    // of /proc into bytes. A field that is not found gives 0.
    if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}
#endif

// A value that inflates far past the cap is inflated once into one buffer of
// at most the cap, read from there, and, cut mid-entry, is no JSON: it is
// refused as before, without a document built of what was read.
TEST(DecodeValuesTest, ValueOverTheCapIsReadInItsOwnRoom) {
#ifndef __linux__
  GTEST_SKIP() << "peak memory is read from /proc/self";
#else
  const std::string entry =
      R"({"name":"short_description","value":"Printer on floor 3 is out of toner","displayValue":"",)"
      R"("parameter":{"label":"Short description","type":"string","mandatory":false}},)";
  std::string stored;
  std::string text = R"({"inputs":[)";
  while (text.size() < model::kMaxDecompressedValues + 4096) text += entry;
  stored = Compress(text);
  const std::string want = "unrecognized values JSON format: " + text.substr(0, 100);
  // Swapping with an empty temporary gives the big buffer back, which clear() need not do. It has
  // to come after the expected message has taken its 100 characters and before memory is measured.
  std::string().swap(text);
  // Writing 5 to clear_refs starts the peak (VmHWM) again from now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const size_t before = statusBytes("VmRSS");
  // Building the text has pushed the peak far above what is in use now. If the peak still exceeds
  // current use by more than 1 MiB, the restart did not work and the growth measured below would
  // mean nothing.
  if (statusBytes("VmHWM") > before + (1u << 20)) GTEST_SKIP() << "the peak cannot be started again here";
  auto v = model::DecodeCompressedValues(stored);
  const size_t peak = statusBytes("VmHWM");
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().message(), want);
  // The cut text itself takes 50 MiB; a second copy of it, or a document
  // built of it, would pass the aim.
  EXPECT_LT(peak - before, 100u << 20) << "grew by " << (peak - before) / (1 << 20) << " MiB";
#endif
}

// Texts simdjson reads differently from nlohmann-json, or not at all: the
// values and errors must be those of the document reader all the same.
TEST(DecodeValuesTest, FastPathReadsAsTheDocumentReader) {
  // Each text is a spot where two JSON parsers may differ: keys repeated in another case,
  // 18446744073709551616 (one more than 64 unsigned bits hold), a lone surrogate, a byte order
  // mark, trailing text and documents cut short. No results are written down, because the document
  // reader supplies them.
  const std::string texts[] = {
      R"({"inputs":[{"name":"a","NAME":"b","parameter":{"LABEL":"L","Type":"t","mandatory":true}}]})",
      R"({"INPUTS":[{"name":"a"}],"inputs":[{"name":"b"}],"Variables":[{"name":"v"}]})",
      R"([{"name":"a","script":"s"},{"name":"b","script":{"b":{"script":"x"}}},{"name":"c","script":5}])",
      R"([{"name":"a","children":[{"name":"c","children":[null]}]},null])",
      R"([{"name":"a","parameter":{"order":18446744073709551616}}])",
      R"([{"name":"a","parameter":{"order":"x"}}])",
      R"({"inputs":[{"name":"a"}],"variables":"x"})",
      R"({"inputs":[],"other":1})",
      R"({"inputs":[{"name":"a","value":"\udcff"}]})",
      "\xEF\xBB\xBF[{\"name\":\"bom\"}]",
      "[] x",
      "5",
      "[{\"name\":\"a\"}] \r\n\t",
      "[{\"name\":\"a\"},",
      "[{\"name\":\"a\"",
      "[tru",
      "nul",
      " \n",
  };
  for (const auto& text : texts) {
    auto fast = model::DecodeCompressedValues(Compress(text));
    // The document reader takes the plain JSON, while the fast path starts from the compressed
    // form.
    auto document = model::detail::decodeValuesDocument(text);
    ASSERT_EQ(fast.ok(), document.ok()) << text;
    if (!document.ok()) {
      EXPECT_EQ(fast.error().message(), document.error().message()) << text;
      // Both have failed with the same message, so there are no values to dereference.
      continue;
    }
    ASSERT_EQ(fast->size(), document->size()) << text;
    for (size_t i = 0; i < fast->size(); ++i) {
      const auto& a = (*fast)[i];
      const auto& b = (*document)[i];
      EXPECT_EQ(
          std::tie(a.Name, a.Label, a.Value, a.DisplayValue, a.Type, a.Mandatory, a.ScriptActive, a.Script, a.Category),
          std::tie(b.Name, b.Label, b.Value, b.DisplayValue, b.Type, b.Mandatory, b.ScriptActive, b.Script, b.Category))
          << text;
    }
  }
}

TEST(ExtractScriptTest, Forms) {
  EXPECT_EQ(model::detail::extractScript("", "a"), "");
  // The entry under the asked name comes first, but an empty script there falls through to another
  // entry that has one. With both filled, as in the next check, the asked name wins.
  EXPECT_EQ(model::detail::extractScript(R"({"a":{"script":""},"b":{"script":"B"}})", "a"), "B");
  EXPECT_EQ(model::detail::extractScript(R"({"a":{"script":"A"},"b":{"script":"B"}})", "a"), "A");
  EXPECT_EQ(model::detail::extractScript(R"("plain")", "a"), "plain");
  EXPECT_EQ(model::detail::extractScript("null", "a"), "");
  EXPECT_EQ(model::detail::extractScript("42", "a"), "");
  EXPECT_EQ(model::detail::extractScript(R"({"a":"not an object"})", "a"), "");
  auto v = decode(R"js([{"name":"s","script":{"s":{"script":"gs.info(1)"}}}])js");
  EXPECT_EQ(v[0].Script, "gs.info(1)");
}

TEST(ProcessFlowValuesTest, FillsOnlyStepsWithoutValues) {
  auto a = std::make_shared<model::Step>();
  a->UIID = "u1";
  auto b = std::make_shared<model::Step>();
  b->UIID = "u2";
  b->Values.push_back(model::StepValue{"kept", "", "", "", "", false, false, "", "input"});
  // Only a is a root, so b can be reached through its parent alone. Since b already holds a value,
  // the input offered for u2 must leave it as it is.
  a->Children.push_back(b);
  std::vector<model::StepPtr> roots{a};
  sn::ProcessFlowData pf;
  sn::PFActionInstance i1;
  i1.UIUniqueIdentifier = "u1";
  sn::PFInput in;
  in.Name = "n";
  in.Label = "L";
  in.InternalType = "string";
  in.Mandatory = true;
  in.ScriptActive = false;
  in.Script = nlohmann::json("s");
  i1.Inputs.push_back(in);
  pf.ActionInstances.push_back(i1);
  sn::PFFlowLogicInstance i2;
  i2.UIUniqueIdentifier = "u2";
  i2.Inputs.push_back(in);
  pf.FlowLogicInstances.push_back(i2);
  model::wireProcessFlowValues(roots, pf);
  ASSERT_EQ(a->Values.size(), 1u);
  EXPECT_EQ(a->Values[0].Label, "L");
  EXPECT_EQ(a->Values[0].Type, "string");
  EXPECT_TRUE(a->Values[0].Mandatory);
  EXPECT_EQ(a->Values[0].Script, "");  // not script-active
  EXPECT_EQ(b->Values[0].Name, "kept");

  in.ScriptActive = true;
  EXPECT_EQ(model::detail::pfInputToStepValue("input", in).Script, "s");
  // A script held as a JSON object without entries yields no text, even when the script is active.
  in.Script = nlohmann::json::object();
  EXPECT_EQ(model::detail::pfInputToStepValue("input", in).Script, "");
}

TEST(ProcessFlowStagesTest, SortedByOrder) {
  sn::ProcessFlowData pf;
  // The stage of order 2 is added before that of order 1; the flow must list them by order.
  pf.Stages["b"] = sn::PFStage{"id-b", "sb", "B", "b", 2, {3}, false};
  pf.Stages["a"] = sn::PFStage{"id-a", "sa", "A", "a", 1, {}, true};
  model::Flow f;
  model::wireProcessFlowStages(f, pf);
  ASSERT_EQ(f.Stages.size(), 2u);
  EXPECT_EQ(f.Stages[0].SysID, "id-a");
  EXPECT_EQ(f.Stages[1].ComponentIndexes, std::vector<int64_t>{3});
}

}  // namespace
