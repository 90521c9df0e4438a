#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/step_kind.h"
#include "schema/step_type.h"

namespace {

using model::StepKind;
using schema::StepType;

// The model's kinds that are blocks of an If or a Try, not steps of their own
// in the document.
bool isBlockKind(StepKind k) { return k == StepKind::ElseIf || k == StepKind::Else || k == StepKind::Catch; }

TEST(StepTypeTest, EveryRowIsFoundByItsKeyAndTitle) {
  std::set<std::string_view> keys;
  for (const auto& row : schema::StepTypes()) {
    EXPECT_NE(row.type, StepType::None);
    EXPECT_TRUE(keys.insert(row.key).second) << "key listed twice: " << row.key;
    EXPECT_EQ(&schema::TypeInfo(row.type), &row);
    EXPECT_EQ(schema::FindStepType(row.key), &row);
    EXPECT_EQ(schema::FindStepTypeTitled(row.title), &row);
  }
  EXPECT_EQ(keys.size(), 12U);
  for (const char* notAKey : {"", "else", "then", "Action", "for each", "name"}) {
    EXPECT_EQ(schema::FindStepType(notAKey), nullptr) << notAKey;
  }
  EXPECT_EQ(schema::TypeInfo(StepType::None).key, "");
  EXPECT_EQ(schema::TypeInfo(static_cast<StepType>(99)).type, StepType::None);
}

// A title names the flow model's step kind the type stands for; every kind but
// the If and Try blocks has a type.
TEST(StepTypeTest, TitlesAreTheModelsKindNames) {
  for (const auto& row : schema::StepTypes()) {
    const StepKind kind = model::StepKindFromName(row.title);
    EXPECT_EQ(model::String(kind), row.title);
  }
  for (int n = 0; n <= static_cast<int>(StepKind::AssignOutputs); ++n) {
    const auto kind = static_cast<StepKind>(n);
    EXPECT_EQ(schema::FindStepTypeTitled(model::String(kind)) == nullptr, isBlockKind(kind)) << model::String(kind);
  }
}

}  // namespace
