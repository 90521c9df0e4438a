/*
 * Pins the sizes of the vocabulary tables and the results of the lookups over them, so a row added
 * or dropped fails here until its count is changed too.
 */
#include "schema/vocabulary.h"

#include <gtest/gtest.h>

#include "schema/flow_def.h"

namespace {

TEST(VocabularyTest, Tables) {
  const auto& v = schema::Vocab();
  EXPECT_EQ(v.triggerAliases.size(), 13u);
  EXPECT_EQ(v.actionAliases.size(), 18u);
  EXPECT_EQ(v.inputAliases.size(), 14u);
  EXPECT_EQ(v.variableTypes.size(), 24u);
  EXPECT_EQ(v.conditionOperators.size(), 38u);
  EXPECT_EQ(v.tableRequiredTriggers.size(), 6u);
  EXPECT_EQ(v.actionAliasByName.size(), 18u);
  // Keys of this map are lower-case names with spaces, and lead back to the alias.
  EXPECT_EQ(v.actionAliasByName.at("look up record"), "lookup_record");
  EXPECT_EQ(v.triggerAliasByKey.at("email"), "inbound_email");
  // A second spelling of record_created, which the sorted list below leaves out.
  EXPECT_EQ(v.triggerAliasByKey.at("record_create"), "record_created");
  EXPECT_EQ(schema::SortedKeys(v.triggerAliases),
            "daily, inbound_email, knowledge_management, monthly, record_created, record_created_or_updated, "
            "record_updated, remote_table_query, repeat, run_once, service_catalog, sla_task, weekly");
}

TEST(VocabularyTest, Lookups) {
  EXPECT_EQ(schema::ResolveTriggerAlias("inbound_email"), "email");
  EXPECT_EQ(schema::ResolveTriggerAlias("email"), "email");
  // An unknown name comes back unchanged, and case counts, so "Daily" is not taken for daily.
  EXPECT_EQ(schema::ResolveTriggerAlias("Daily"), "Daily");
  EXPECT_EQ(schema::ReverseInputName("Send Email", "ah_cc"), "cc");
  EXPECT_EQ(schema::ReverseInputName("Log", "log_level"), "level");
  // The result depends on the action as well as the input name; a pair without an alias gives an
  // empty optional.
  EXPECT_FALSE(schema::ReverseInputName("Create Task", "table_name").has_value());
  EXPECT_FALSE(schema::ReverseInputName("", "table_name").has_value());
  EXPECT_TRUE(schema::MatchesNamePattern("a_1"));
  EXPECT_FALSE(schema::MatchesNamePattern("1a"));
  EXPECT_FALSE(schema::MatchesNamePattern("aB"));
  EXPECT_TRUE(schema::MatchesSysIDPattern(std::string(32, 'a')));
  EXPECT_FALSE(schema::MatchesSysIDPattern(std::string(32, 'A')));
  EXPECT_TRUE(schema::SchemaSupported("nebula"));
  EXPECT_FALSE(schema::SchemaSupported("Nebula"));
  EXPECT_EQ(schema::schemaNames(), "nebula");
}

}  // namespace
