// A step's stored values changed entry by entry: everything an update did
// not mean to change comes back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apply/stored_values.h"

namespace {

using apply::EntryChange;
using apply::ValueForm;

// An entry as an instance of the _v2 tables writes it: every member, the
// input's definition in `parameter`, escapes as its JSON writer makes them.
const std::string kTable =
    R"({"id":"p1","name":"table","value":"incident","displayValue":"Incident","children":[],)"
    R"("parameter":{"id":"p1","name":"table","label":"Table","order":0,"attributes":{"a":"b\u003dc"}},"scriptActive":false})";
// The value is a list of terms joined by ^. A change to it must leave id, children and parameter
// as they are, even though children names one of the terms.
const std::string kValues =
    R"({"id":"p2","name":"values","value":"state=2^assigned_to=abc","displayValue":"state=2^assigned_to=abc",)"
    R"("children":[{"name":"state"}],"parameter":{"id":"p2","name":"values","label":"Fields"},"scriptActive":false})";
// An entry as this program writes a new one: no definition.
const std::string kBare = R"({"name":"note","value":"hi"})";

// A change gives the list, the entry's name, the new entry as JSON or nullopt when the input is
// gone, and the form of its value. An empty list name means that the stored values are a bare
// array.
struct MergeCase {
  const char* name;
  std::string stored;
  std::vector<EntryChange> changes;
  std::string want;  // "error" for a failure
};

std::vector<MergeCase> mergeCases() {
  const std::string list = "[" + kTable + "," + kValues + "]";
  // displayValue follows the new value unless the change gives its own. For a template, stored
  // state=2^assigned_to=abc and wanted assigned_to=xyz^priority=1^state=2 give
  // state=2^assigned_to=xyz^priority=1. When an input is gone, an entry with a parameter stays
  // with value and displayValue emptied, while one without is taken out together with its comma.
  // Empty stored text counts as having no lists, so the named list is made.
  return {
      {"a changed value keeps the entry's other members and its neighbours",
       list,
       {{"", "table", R"({"name":"table","value":"problem"})", ValueForm::Text}},
       "[" +
           std::string(
               R"({"id":"p1","name":"table","value":"problem","displayValue":"problem","children":[],)"
               R"("parameter":{"id":"p1","name":"table","label":"Table","order":0,"attributes":{"a":"b\u003dc"}},"scriptActive":false})") +
           "," + kValues + "]"},
      {"a template keeps the order of its terms, new ones after",
       list,
       {{"", "values", R"({"name":"values","value":"assigned_to=xyz^priority=1^state=2"})", ValueForm::FieldTemplate}},
       "[" + kTable + "," +
           R"({"id":"p2","name":"values","value":"state=2^assigned_to=xyz^priority=1","displayValue":"state=2^assigned_to=xyz^priority=1",)"
           R"("children":[{"name":"state"}],"parameter":{"id":"p2","name":"values","label":"Fields"},"scriptActive":false})" +
           "]"},
      {"a display value given with the value is taken",
       list,
       {{"", "table", R"({"name":"table","value":"problem","displayValue":"Problem"})", ValueForm::Text}},
       "[" +
           std::string(
               R"({"id":"p1","name":"table","value":"problem","displayValue":"Problem","children":[],)"
               R"("parameter":{"id":"p1","name":"table","label":"Table","order":0,"attributes":{"a":"b\u003dc"}},"scriptActive":false})") +
           "," + kValues + "]"},
      {"an input that is gone empties an entry that defines it",
       list,
       {{"", "table", std::nullopt, ValueForm::Text}},
       "[" +
           std::string(
               R"({"id":"p1","name":"table","value":"","displayValue":"","children":[],)"
               R"("parameter":{"id":"p1","name":"table","label":"Table","order":0,"attributes":{"a":"b\u003dc"}},"scriptActive":false})") +
           "," + kValues + "]"},
      {"an input that is gone takes out an entry without a definition",
       R"({"inputs":[)" + kBare + "," + kTable + R"(],"variables":[]})",
       {{"inputs", "note", std::nullopt, ValueForm::Text}},
       R"({"inputs":[)" + kTable + R"(],"variables":[]})"},
      {"a new entry goes at the end of its list, other lists untouched",
       R"({"outputsToAssign":[],"inputs":[)" + kTable + "]}",
       {{"inputs", "note", kBare, ValueForm::Text}},
       R"({"outputsToAssign":[],"inputs":[)" + kTable + "," + kBare + "]}"},
      {"a list the values lack is added",
       R"({"inputs":[]})",
       {{"variables", "note", kBare, ValueForm::Text}},
       R"({"inputs":[],"variables":[)" + kBare + "]}"},
      {"spacing between entries is kept",
       "[ " + kTable + ", " + kBare + " ]",
       {{"", "note", R"({"name":"note","value":"bye"})", ValueForm::Text}},
       "[ " + kTable + ", " + R"({"name":"note","value":"bye"})" + " ]"},
      {"no stored values: the new entries alone",
       "",
       {{"inputs", "note", kBare, ValueForm::Text}},
       R"({"inputs":[)" + kBare + "]}"},
      {"text that is not JSON is refused", R"([{"name":"table","value":"x"})", {{"", "table", kBare}}, "error"},
  };
}

TEST(StoredValues, MergeChangesOnlyWhatItIsAsked) {
  for (const auto& c : mergeCases()) {
    auto merged = apply::MergeStoredEntries(c.stored, c.changes);
    if (c.want == "error") {
      EXPECT_FALSE(merged) << c.name;
      continue;
    }
    ASSERT_TRUE(merged) << c.name << ": " << merged.error().message();
    // Compared as text and not as parsed JSON, so spacing, member order and escapes count.
    EXPECT_EQ(*merged, c.want) << c.name;
  }
}

TEST(StoredValues, EntriesAreReadAsWritten) {
  auto list = apply::ReadStoredEntries("[" + kTable + "," + kValues + "]");
  ASSERT_TRUE(list) << list.error().message();
  EXPECT_EQ(list->size(), 2u);
  // Entries are keyed by list and name, with an empty list name for a bare array.
  EXPECT_EQ(list->at({"", "table"}), kTable);
  auto lists = apply::ReadStoredEntries(R"({"inputs":[)" + kValues + R"(],"variables":[)" + kBare + "]}");
  ASSERT_TRUE(lists) << lists.error().message();
  EXPECT_EQ(lists->at({"inputs", "values"}), kValues);
  EXPECT_EQ(lists->at({"variables", "note"}), kBare);
  // Text that breaks off inside a list is an error, not a shorter result.
  EXPECT_FALSE(apply::ReadStoredEntries("{\"inputs\":["));
}

TEST(StoredValues, TermOrder) {
  // Terms pair by field and keep the stored order, with the wanted values. A stored term that is
  // no longer wanted is dropped, and new ones follow in the order they were wanted: b=1 with
  // a=2^b=1^c=3 gives b=1^a=2^c=3. A stored ^OR or != is more than field=value terms, so nothing
  // is reordered.
  struct Case {
    const char* stored;
    const char* wanted;
    const char* want;
  } cases[] = {
      {"state=2^assigned_to=abc", "assigned_to=abc^state=3", "state=3^assigned_to=abc"},
      {"state=2^assigned_to=abc", "assigned_to=abc", "assigned_to=abc"},
      {"b=1", "a=2^b=1^c=3", "b=1^a=2^c=3"},
      // Not a plain template: the wanted text as it is.
      {"state=2^ORstate=3", "state=4", "state=4"},
      {"state!=2", "a=1^state=2", "a=1^state=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply::KeepTermOrder(c.stored, c.wanted), c.want) << c.stored;
}

}  // namespace
