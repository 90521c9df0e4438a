#include "schema/flow_def_fields.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Converts to any member type, so that `T{AnyMember{}, ...}` tells how many
// members the aggregate T has.
struct AnyMember {
  template <class T>
  operator T() const;  // NOLINT: converts implicitly on purpose
};

template <class T, class... Members>
constexpr size_t memberCount() {
  if constexpr (requires { T{Members{}..., AnyMember{}}; }) {
    return memberCount<T, Members..., AnyMember>();
  } else {
    return sizeof...(Members);
  }
}

template <class T>
size_t visitedCount() {
  T record{};
  size_t n = 0;
  schema::VisitFields(record, [&](std::string_view, auto&) { ++n; });
  const T& constant = record;
  size_t c = 0;
  schema::VisitFields(constant, [&](std::string_view, const auto&) { ++c; });
  EXPECT_EQ(n, c);
  return n;
}

// A member added to a record and not to its VisitFields fails here.
TEST(FlowDefFieldsTest, EveryMemberButThePositionIsVisited) {
  constexpr size_t kPos = 1;   // `pos`, where the record was read
  constexpr size_t kKeys = 1;  // `keys`, where its keys were read
  EXPECT_EQ(visitedCount<schema::TriggerDef>() + kPos + kKeys, memberCount<schema::TriggerDef>());
  EXPECT_EQ(visitedCount<schema::VariableDef>() + kPos + kKeys, memberCount<schema::VariableDef>());
  EXPECT_EQ(visitedCount<schema::StepRef>() + kPos, memberCount<schema::StepRef>());
  EXPECT_EQ(visitedCount<schema::StageDef>() + kPos + kKeys, memberCount<schema::StageDef>());
  EXPECT_EQ(visitedCount<schema::InputForms>(), memberCount<schema::InputForms>());
  EXPECT_EQ(visitedCount<schema::InputValue>() + kPos, memberCount<schema::InputValue>());
  EXPECT_EQ(visitedCount<schema::ElseIfDef>() + kPos, memberCount<schema::ElseIfDef>());
  EXPECT_EQ(visitedCount<schema::StepDef>() + kPos, memberCount<schema::StepDef>());
  EXPECT_EQ(visitedCount<schema::StepMeta>(), memberCount<schema::StepMeta>());
  EXPECT_EQ(visitedCount<schema::ContainerMeta>(), memberCount<schema::ContainerMeta>());
  EXPECT_EQ(visitedCount<schema::FlowMeta>(), memberCount<schema::FlowMeta>());
  // A flow's header is a base record: one initialiser of the flow, and its
  // own members each.
  EXPECT_EQ(visitedCount<schema::FlowDef>() + kPos + kKeys,
            memberCount<schema::FlowDef>() - 1 + memberCount<schema::FlowHeader>());
}

}  // namespace
