// Damaged input must never crash or hang a parser: each reader gets a few
// thousand deterministic mutations of a valid input (byte flips, cuts,
// insertions of structural characters) and must answer with a value or an error.
#include <gtest/gtest.h>

#include <random>

#include "model/label_cache.h"
#include "model/values.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/template.h"
#include "schema/validate.h"
#include "sn/processflow.h"
#include "sn/table_query.h"
#include "support/records.h"

namespace {

// Works on its own copy of the text, while the generator is shared with the caller, so each call
// continues the random sequence.
std::string mutate(std::string s, std::mt19937& rng) {
  // The string holds a zero byte before its last character, so its length must come from sizeof
  // less the terminator; strlen would stop short.
  static const char kNasty[] = "{}[]:,\"'&*!|>-#?\n\t \\\x00\xff";
  const int edits = 1 + static_cast<int>(rng() % 8);
  // A cut or an erase can empty the text, and the remainder by a size of zero below is undefined,
  // hence the second condition.
  for (int e = 0; e < edits && !s.empty(); ++e) {
    const size_t pos = rng() % s.size();
    switch (rng() % 4) {
      case 0: s[pos] = kNasty[rng() % (sizeof kNasty - 1)]; break;
      case 1: s.erase(pos, 1 + rng() % 16); break;
      case 2: s.insert(pos, 1 + rng() % 4, kNasty[rng() % (sizeof kNasty - 1)]); break;
      default: s.resize(pos); break;
    }
  }
  return s;
}

// Each round damages the intact seed anew, so damage does not pile up. The fixed generator seed
// makes a failing round repeatable.
template <class F>
void mutateAndRun(const std::string& seed, int rounds, F run) {
  std::mt19937 rng(12345);
  for (int i = 0; i < rounds; ++i) run(mutate(seed, rng));
}

TEST(MutationTest, FlowDefinitions) {
  // The added lines bring in flow-style lists and an anchor whose list contains itself, which a
  // reader that follows aliases blindly would chase forever.
  const std::string seed =
      schema::GenerateTemplate("flow", "x") + "stages: [{label: a, value: b, steps: [1, x]}]\nanchors: &a [*a]\n";
  mutateAndRun(seed, 3000, [](const std::string& text) {
    auto d = schema::Parse(text);
    // Only text that still parses goes on to validation and writing. Results are discarded,
    // because returning at all is what is tested.
    if (d.ok()) {
      (void)schema::Validate(*d);
      (void)schema::ValidatePillRefs(*d);
      (void)schema::Write(*d);
    }
  });
}

TEST(MutationTest, TableAndProcessflowAnswers) {
  const std::string table = R"({"result":[{"sys_id":{"value":"a","display_value":"A"},"name":"n"},{"order":null}]})";
  mutateAndRun(table, 3000, [](const std::string& text) { (void)sn::DecodeTableResponse<sn::SNActionInstance>(text); });
  const std::string pf = R"({"result":{"data":{"actionInstances":[{"id":"a","order":"1","inputs":[{"name":"x",)"
                         R"("script":{"k":{"script":"s"}},"parameter":{"label":"L"}}]}],"stages":{"s":{"order":1,)"
                         R"("componentIndexes":[1,2]}}}}})";
  mutateAndRun(pf, 3000, [](const std::string& text) { (void)sn::DecodeProcessFlowResponse(text); });
}

TEST(MutationTest, LabelCachesAndStoredValues) {
  const std::string cache = R"([{"name":"Created_1.current.x","label":"A➛B➛C","type":"choice",)"
                            R"("choices":[{"label":"l","value":"v","order":1}],"usedInstances":{"u":["i"]},)"
                            R"("attributes":{"child_label":"c"}}])";
  mutateAndRun(cache, 3000, [](const std::string& text) { (void)model::ParseLabelCache(text); });
  const std::string values = R"({"inputs":[{"name":"a","value":"{{x}}","script":{"a":{"script":"s"}},)"
                             R"("children":[{"name":"b"}],"parameter":{"label":"A","mandatory":true}}]})";
  // Damage before compression gives intact packing around broken text; the second batch damages
  // the packed bytes themselves.
  mutateAndRun(values, 2000,
               [](const std::string& text) { (void)model::DecodeCompressedValues(testsupport::Compress(text)); });
  mutateAndRun(testsupport::Compress(values), 2000,
               [](const std::string& stored) { (void)model::DecodeCompressedValues(stored); });
}

}  // namespace
