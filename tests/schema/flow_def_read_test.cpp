/*
 * Feeds YAML text to `schema::Parse` and files to `schema::ParseFile`, then checks the records
 * built, the exact error texts with their line numbers, the warnings and the source positions.
 * Documents meant to succeed mostly go through the local `parse` helper, while those meant to fail
 * call the schema functions directly and inspect the error. The tests share no state; those that
 * need files create a temporary directory named after the process id and remove it at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/yaml_values.h"

namespace {

using schema::FlowDef;

// A failed parse is recorded without stopping the test, and an empty `FlowDef` comes back. Callers
// that index into its lists therefore check the size first or use `at`, which throws instead of
// reading past the end.
FlowDef parse(const std::string& text) {
  auto d = schema::Parse(text);
  EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error().message()) << "\n" << text;
  return d.ok() ? *d : FlowDef{};
}

TEST(ParseTest, EmptyAndUnknownKeys) {
  auto empty = parse("");
  EXPECT_EQ(empty.Name, "");
  EXPECT_TRUE(empty.Steps.empty());
  // Unknown keys, here at the top level and in a step, do not make the parse fail. Reading stops
  // after the first document, so the name behind `---` does not replace `x`.
  auto d = parse("name: x\nunknown: [1, 2]\nsteps:\n  - action: log\n    extra: {a: 1}\n---\nname: second\n");
  EXPECT_EQ(d.Name, "x");
  ASSERT_EQ(d.Steps.size(), 1u);
}

TEST(ParseTest, StepRefs) {
  // Quoting decides the meaning: a plain 3 is an order number held in `Index`, while `"3"` is a
  // step id held in `ID`. A null still takes its place in the list, with index 0.
  auto d = parse("stages:\n  - label: L\n    value: v\n    steps: [3, \"3\", intro, ~]\n");
  const auto& refs = d.Stages[0].Steps;
  ASSERT_EQ(refs.size(), 4u);
  EXPECT_EQ(refs[0].Index, 3);
  EXPECT_EQ(refs[0].ID, "");
  EXPECT_EQ(refs[1].ID, "3");
  EXPECT_EQ(refs[2].ID, "intro");
  EXPECT_EQ(refs[3].Index, 0);
  // A mapping is neither an integer nor a string, so it fails the whole parse instead of being
  // skipped.
  auto bad = schema::Parse("stages:\n  - steps:\n      - {a: 1}\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "parse YAML: stage step ref must be an integer or string");
}

TEST(ParseTest, InputValueForms) {
  // An input can be a scalar, a map of field values, or a map with form keys such as `script`,
  // `display` or `date_type`. The same brace syntax serves the last two, so the keys inside decide
  // which one is read.
  auto d = parse(R"(steps:
  - action: x
    inputs:
      count: 5
      flag: true
      nothing: ~
      values: {state: 6, active: true, note: "a^b"}
      both: {script: s, display: d}
      pair: {display: Beth}
      date: {date_type: relative, duration: "3", duration_type: days}
      baddate: {date_type: relative, duration: soon}
      floaty: {date_type: relative, duration: 2.9}
      emptymap: {}
)");
  const auto& in = d.Steps[0].Inputs;
  EXPECT_EQ(in.at("count").String, "5");
  EXPECT_FALSE(in.at("count").IsComplex);
  EXPECT_EQ(in.at("flag").String, "true");
  EXPECT_EQ(in.at("nothing").String, "");
  // The field map is also flattened into one string: keys in sorted order, pairs joined by `^`,
  // and a `^` within a value escaped with a backslash so that it does not end the pair. `FieldMap`
  // keeps the separate values.
  EXPECT_EQ(in.at("values").String, "active=true^note=a\\^b^state=6");
  EXPECT_EQ(in.at("values").FieldMap.at("state"), "6");
  EXPECT_FALSE(in.at("values").IsComplex);
  // When both keys are given the script wins and the display text is dropped.
  EXPECT_EQ(in.at("both").Forms->Script, "s");
  EXPECT_EQ(in.at("both").Forms->Display, "");
  EXPECT_TRUE(in.at("pair").IsComplex);
  EXPECT_EQ(in.at("pair").Forms->Value, "");
  // Durations are read leniently: the quoted `"3"` counts as 3, text that is no number gives 0,
  // and 2.9 is cut to 2 instead of rounded. None of them is an error.
  EXPECT_EQ(in.at("date").Forms->Duration, 3);
  EXPECT_EQ(in.at("baddate").Forms->Duration, 0);
  EXPECT_EQ(in.at("floaty").Forms->Duration, 2);
  // With no keys to tell the forms apart, an empty map counts as complex, not as an empty field
  // map.
  EXPECT_TRUE(in.at("emptymap").IsComplex);
  EXPECT_EQ(in.at("emptymap").String, "");
  // A sequence has no meaning as an input's direct value and is refused, although one may stand
  // inside a field map, as `PlainForms` shows.
  auto list = schema::Parse("steps:\n  - action: x\n    inputs:\n      a: [1, 2]\n");
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().message().rfind("parse YAML: ", 0), 0u);
}

TEST(ParseTest, StepTypeAndCounts) {
  auto d = parse(
      "steps:\n  - action: \"\"\n    wait: w\n  - if: c\n    then: [{action: a}]\n"
      "    else_if: [{condition: x, then: [{action: b}, {action: c}]}]\n"
      "    else: [{action: d}]\n  - parallel: p\n    branches: [[{action: e}], [{action: f}]]\n");
  // An empty `action` does not count as a type key, so the step becomes a wait and its count is 1,
  // not 2.
  EXPECT_EQ(d.Steps[0].Type, schema::StepType::Wait);
  EXPECT_EQ(d.Steps[0].TypeText, "w");
  EXPECT_EQ(d.Steps[0].TypeKeyCount(), 1);
  EXPECT_EQ(d.Steps[1].TypeName(), "if");
  // Steps are counted at every depth: 3 at the top, 1 under `then`, 2 under `else_if`, 1 under
  // `else` and 2 in the branches, 9 in all.
  EXPECT_EQ(schema::CountSteps(d.Steps), 3 + 1 + 2 + 1 + 2);
  // Of several type keys the table's first is kept, whatever the document's order.
  for (const char* doc : {"steps:\n  - {wait: w, if: c, end: e}\n", "steps:\n  - {end: e, if: c, wait: w}\n"}) {
    // The step is copied out, since the `FlowDef` it came from is a temporary that is gone after
    // this statement.
    const auto s = parse(doc).Steps.at(0);
    EXPECT_EQ(s.Type, schema::StepType::If) << doc;
    EXPECT_EQ(s.TypeText, "c") << doc;
    EXPECT_EQ(s.TypeKeyCount(), 3) << doc;
  }
}

TEST(ParseTest, TypesOfScalarFields) {
  auto d = parse(
      "name: 5\nactive: false\ninputs:\n  - name: n\n    mandatory: True\n    max_length: 0x10\n"
      "    array: TRUE\n");
  // A string field accepts a plain number and keeps its text. The reverse does not hold: below, a
  // quoted `"5"` is refused by an integer field.
  EXPECT_EQ(d.Name, "5");
  ASSERT_TRUE(d.Active.has_value());
  EXPECT_FALSE(*d.Active);
  EXPECT_TRUE(d.Inputs[0].Mandatory);
  EXPECT_EQ(d.Inputs[0].MaxLength, 16);
  EXPECT_TRUE(d.Inputs[0].Array);
  // Type errors are collected and not reported one at a time, so a single message lists both bad
  // fields, each with its own line.
  auto bad = schema::Parse("name: {a: 1}\ninputs:\n  - name: n\n    max_length: \"5\"\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(),
            "parse YAML: yaml: unmarshal errors:\n  line 1: cannot unmarshal !!map into string\n"
            "  line 4: cannot unmarshal !!str `5` into int");
}

// Every boolean field takes the YAML 1.2 booleans and nothing else: quoted
// text and the YAML 1.1 words are strings, refused as a quoted number is in an
// integer field.
TEST(ParseTest, BooleanFieldsShareOneRule) {
  // `doc` builds a document with the given value in the field under test, and `get` reads that
  // field back. Fields that are plain booleans are wrapped in an optional so that one comparison
  // serves all of them.
  struct Field {
    const char* name;
    std::string (*doc)(const std::string& value);
    std::optional<bool> (*get)(const FlowDef& d);
  } fields[] = {
      {"active", [](const std::string& v) { return "active: " + v + "\n"; }, [](const FlowDef& d) { return d.Active; }},
      {"always_show", [](const std::string& v) { return "stages:\n  - always_show: " + v + "\n"; },
       [](const FlowDef& d) { return d.Stages.at(0).AlwaysShow; }},
      {"mandatory", [](const std::string& v) { return "inputs:\n  - mandatory: " + v + "\n"; },
       [](const FlowDef& d) { return std::optional<bool>(d.Inputs.at(0).Mandatory); }},
      {"array", [](const std::string& v) { return "outputs:\n  - array: " + v + "\n"; },
       [](const FlowDef& d) { return std::optional<bool>(d.Outputs.at(0).Array); }},
  };
  const std::pair<const char*, bool> accepted[] = {{"true", true},   {"True", true},   {"TRUE", true},
                                                   {"false", false}, {"False", false}, {"FALSE", false}};
  const char* refused[] = {"\"true\"", "'false'", "yes", "no", "on", "Off", "y", "1", "0", "tRUE"};
  for (const auto& f : fields) {
    for (const auto& [text, want] : accepted) {
      auto d = schema::Parse(f.doc(text));
      ASSERT_TRUE(d.ok()) << f.name << " " << text << ": " << d.error().message();
      EXPECT_EQ(f.get(*d), std::optional<bool>(want)) << f.name << " " << text;
    }
    for (const char* text : refused) {
      auto d = schema::Parse(f.doc(text));
      ASSERT_FALSE(d.ok()) << f.name << " " << text;
      EXPECT_NE(d.error().message().find("into bool"), std::string::npos) << d.error().message();
    }
  }
  // A null is accepted, but its result depends on the field: an optional boolean stays unset,
  // while a plain one is false.
  EXPECT_FALSE(parse("active: ~\n").Active.has_value());
  EXPECT_FALSE(parse("inputs:\n  - mandatory:\n").Inputs.at(0).Mandatory);
  auto quoted = schema::Parse("active: \"true\"\n");
  ASSERT_FALSE(quoted.ok());
  EXPECT_EQ(quoted.error().message(),
            "parse YAML: yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `true` into bool");
}

TEST(ParseTest, IntegerFields) {
  struct Case {
    const char* value;
    // The limits sit next to each other: the largest 64-bit value is accepted and one more is
    // refused, not wrapped or clamped. A fraction is cut, so 2.9 gives 2, and null gives 0.
    std::optional<int64_t> want;  // none: refused
  } cases[] = {
      {"42", 42},
      {"0x10", 16},
      {"0o17", 15},
      {"-3", -3},
      {"2.9", 2},
      {"~", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", {}},
      {"1_000", {}},
      {"0b11", {}},
      {".inf", {}},
      {"\"5\"", {}},
      {"yes", {}},
  };
  for (const auto& c : cases) {
    auto d = schema::Parse(std::string("inputs:\n  - max_length: ") + c.value + "\n");
    // This asks whether a number is expected at all, not whether it is zero, so the null case with
    // its expected 0 still goes through the success checks.
    if (!c.want) {
      EXPECT_FALSE(d.ok()) << c.value;
      continue;
    }
    ASSERT_TRUE(d.ok()) << c.value << ": " << d.error().message();
    EXPECT_EQ(d->Inputs.at(0).MaxLength, *c.want) << c.value;
  }
}

// A mapping never holds one key twice, whatever it stands for: the error names
// the key and the line it is repeated on.
TEST(ParseTest, RepeatedKeysAreErrors) {
  // Keys are compared by what they read as, not by how they are written: `name` and `'name'`
  // clash, and the collection `[a, b]` clashes with the text `[a b]`, in either order. Keys below
  // an unknown key are checked as well, even though their values are not used.
  struct Case {
    const char* what;
    std::string doc;
    std::string message;
  } cases[] = {
      {"top-level steps", "name: x\nsteps: [{action: a}]\nsteps: [{action: b}]\n",
       "line 3: mapping key \"steps\" already defined at line 2"},
      {"then of a step", "steps:\n  - if: c\n    then: [{action: a}]\n    then: [{action: b}]\n",
       "line 4: mapping key \"then\" already defined at line 3"},
      {"input name", "steps:\n  - action: a\n    inputs:\n      table: x\n      record: r\n      table: y\n",
       "line 6: mapping key \"table\" already defined at line 4"},
      {"field map", "steps:\n  - action: a\n    inputs:\n      values: {state: 1, state: 2}\n",
       "line 4: mapping key \"state\" already defined at line 4"},
      {"plain and quoted", "name: a\n'name': b\n", "line 2: mapping key \"name\" already defined at line 1"},
      {"variable record", "inputs:\n  - name: a\n    type: string\n    name: b\n",
       "line 4: mapping key \"name\" already defined at line 2"},
      {"metadata map", "_metadata:\n  steps:\n    u1: {sys_id: a, type: action}\n    u1: {sys_id: b, type: action}\n",
       "line 4: mapping key \"u1\" already defined at line 3"},
      {"under an unknown key", "name: x\nextra:\n  a: 1\n  b: 2\n  a: 3\n",
       "line 5: mapping key \"a\" already defined at line 3"},
      {"collection keys", "? [a, b]\n: 1\n? [a, b]\n: 2\n", "line 3: mapping key \"[a b]\" already defined at line 1"},
      {"collection key after its text", "'[a b]': 1\n? [a, b]\n: 2\n",
       "line 2: mapping key \"[a b]\" already defined at line 1"},
      {"text after a collection key", "name: x\n? [a, b]\n: 1\n'[a b]': 2\n",
       "line 4: mapping key \"[a b]\" already defined at line 2"},
  };
  for (const auto& c : cases) {
    auto d = schema::Parse(c.doc);
    ASSERT_FALSE(d.ok()) << c.what;
    EXPECT_EQ(d.error().message(), "parse YAML: yaml: " + c.message) << c.what;
  }
  // Many keys are compared through a table rather than pairwise.
  std::string many = "steps:\n  - action: a\n    inputs:\n";
  for (int i = 0; i < 40; ++i) many += "      k" + std::to_string(i) + ": v\n";
  EXPECT_TRUE(schema::Parse(many).ok());
  auto d = schema::Parse(many + "      k7: again\n");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message(), "parse YAML: yaml: line 44: mapping key \"k7\" already defined at line 11");
  // The table grows many times over; every key is still found.
  std::string thousand = "_metadata:\n  steps:\n";
  for (int i = 0; i < 1000; ++i) thousand += "    u" + std::to_string(i) + ": {sys_id: s, type: action}\n";
  EXPECT_TRUE(schema::Parse(thousand).ok());
  for (const int again : {0, 16, 500, 999}) {
    auto r = schema::Parse(thousand + "    u" + std::to_string(again) + ": {}\n");
    ASSERT_FALSE(r.ok()) << again;
    EXPECT_EQ(r.error().message(), "parse YAML: yaml: line 1003: mapping key \"u" + std::to_string(again) +
                                       "\" already defined at line " + std::to_string(again + 3));
  }
  // Keys that differ only in case are different keys.
  EXPECT_EQ(parse("steps:\n  - action: a\n    inputs: {Table: x, table: y}\n").Steps[0].Inputs.size(), 2u);
}

// U+0085, U+2028 and U+2029 are ordinary characters wherever a document holds
// them, as YAML 1.2 reads them.
TEST(ParseTest, SeparatorsAreOrdinaryCharacters) {
  // The UTF-8 bytes of U+0085, U+2028 and U+2029. In the comment case below, a separator taken as
  // a line break would end the comment and turn `name: no` into a real key. The `\L` escape stands
  // for U+2028, so it must give the same bytes as the raw character, and private-use characters
  // such as U+E000 must come through unchanged.
  const std::string nel = "\xc2\x85", ls = "\xe2\x80\xa8", ps = "\xe2\x80\xa9";
  struct Case {
    std::string doc, name;
  } cases[] = {
      {"name: a" + ls + "b\n", "a" + ls + "b"},
      {"name: " + ps + "lead and trail" + nel + "\n", ps + "lead and trail" + nel},
      {"name: 'single " + nel + " quoted'\n", "single " + nel + " quoted"},
      {"name: \"double" + ls + ps + "\"\n", "double" + ls + ps},
      {"name: |\n  block" + ps + "\n  text\n", "block" + ps + "\ntext\n"},
      {"# comment" + ls + "name: no\nname: yes\n", "yes"},
      {"name: \"\\uE000" + ls + "\\L\"\n", "\xee\x80\x80" + ls + ls},
      {"name: \xee\x80\x80" + ls + "\xee\x80\x81\n", "\xee\x80\x80" + ls + "\xee\x80\x81"},
  };
  for (const auto& c : cases) {
    auto d = schema::Parse(c.doc);
    ASSERT_TRUE(d.ok()) << c.doc << ": " << d.error().message();
    EXPECT_EQ(d->Name, c.name) << c.doc;
  }
  // The separator is part of the key, so `k` with it and `k` without it are two inputs and no
  // duplicate. It is not trimmed from the end of the value either.
  auto keys = parse("steps:\n  - action: a\n    inputs:\n      k" + ls + ": v" + nel + "\n      k: w\n");
  ASSERT_EQ(keys.Steps.size(), 1u);
  EXPECT_EQ(keys.Steps[0].Inputs.at("k" + ls).String, "v" + nel);
  EXPECT_EQ(keys.Steps[0].Inputs.at("k").String, "w");
  // Lines are counted without them, as YAML 1.2 does.
  auto dup = schema::Parse("name: a" + ls + "b\nname: c\n");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().message(), "parse YAML: yaml: line 2: mapping key \"name\" already defined at line 1");
}

TEST(ParseTest, HostileInput) {
  // Five thousand nested lists, to check that deep nesting ends in an error result and does not
  // exhaust the stack.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  // Each list refers ten times to the one before it. The first holds 10 items, the second stands
  // for 100, and `k` for 10 to the power of 11, so expanding the aliases in full is out of the
  // question.
  for (char c = 'b'; c <= 'k'; ++c) {
    const char prev = static_cast<char>(c - 1);
    laughs += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
              ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
  }
  // Copied before the steps are appended below, so this variant uses the huge alias as a mapping
  // key, while the other uses it as an input's value.
  const std::string laughsAsKey = laughs + "? *k\n: v\n";
  laughs += "steps:\n  - action: x\n    inputs:\n      v: {all: *k}\n";
  // The explicit length of 4 is needed because the bytes start with a zero, at which a plain C
  // string would end. The other entries fail for their shape: steps that are a mapping, a document
  // that is a list, and a list left open.
  for (const std::string& text :
       {deep, "steps: [" + std::string(3000, '{') + "]", laughs, laughsAsKey, std::string("\x00\x01\xff\xfe", 4),
        std::string("steps: {a: 1}"), std::string("- 1\n- 2\n"), std::string("name: [unclosed")}) {
    auto r = schema::Parse(text);
    ASSERT_FALSE(r.ok()) << text.substr(0, 80);
    EXPECT_EQ(r.error().message().rfind("parse YAML: ", 0), 0u) << r.error().message();
  }
  // Length alone is no reason to refuse a value: a scalar of 5 MiB is read whole.
  auto huge = schema::Parse("name: " + std::string(5 << 20, 'x') + "\n");
  ASSERT_TRUE(huge.ok());
  EXPECT_EQ(huge->Name.size(), 5u << 20);
}

TEST(ParseFileTest, SizeLimitAndMessages) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("tavrine-parse-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto exact = dir / "exact.yaml";
  {
    std::ofstream f(exact, std::ios::binary);
    const std::string head = "name: x\n#";
    // The comment filler brings the file to exactly the limit: the head, the filler and one
    // newline, which is the 1 subtracted here. The enclosing block closes the stream, so every
    // byte is on disk before the size is checked.
    f << head << std::string(static_cast<size_t>(schema::kMaxDefinitionFileSize) - head.size() - 1, 'c') << "\n";
  }
  EXPECT_EQ(std::filesystem::file_size(exact), static_cast<uintmax_t>(schema::kMaxDefinitionFileSize));
  auto ok = schema::ParseFile(exact.string());
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(ok->Name, "x");
  {
    // One byte more takes the file from 10485760 to 10485761 bytes. The limit itself is allowed,
    // and the first size beyond it is refused.
    std::ofstream f(exact, std::ios::app);
    f << "x";
  }
  auto big = schema::ParseFile(exact.string());
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message(), "file too large: 10485761 bytes (max 10MB)");
  auto missing = schema::ParseFile((dir / "missing.yaml").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message().rfind("stat file: ", 0), 0u);
  std::filesystem::remove_all(dir);
}

// A file is read as it arrives; documents that need the whole text (line
// separators, anchors) are read again from it. Either way the file reads as
// its text does, wherever in the file such a character falls.
TEST(ParseFileTest, ReadsAsTheTextDoes) {
  const auto dir = std::filesystem::temp_directory_path() / ("tavrine-parse-file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string ls = "\xe2\x80\xa8", nel = "\xc2\x85";
  // The first documents cover an unknown key, separators, anchors, syntax and type errors, and a
  // collection key. The loop below then moves a separator byte by byte across offset 16384,
  // alternating the three-byte and two-byte forms, so that it also falls partly on each side of
  // that offset.
  std::vector<std::string> docs = {
      "name: plain\nsteps:\n  - action: log\n    inptus: {}\n",
      "name: a" + ls + "b\nname: c\n",
      "name: \"x" + nel + "\"\nsteps: [{action: log, inputs: {m: v" + ls + "}}]\n",
      "base: &b {action: log}\nname: anchored\nsteps: [*b, *b]\n",
      "name: [unclosed\n",
      "name: ok\nsteps: {a: 1}\n",
      "name: keyed\nsteps:\n  - action: log\n    inputs:\n      ? {k: v}\n      : 1\n      z: 2\n",
  };
  // A separator at and around the places where the reader's pieces meet.
  for (size_t pad = 16370; pad < 16400; ++pad) {
    // Read as a line break, the separator would end the comment.
    docs.push_back("#" + std::string(pad, 'c') + (pad % 2 ? ls : nel) + "name: no\nname: yes\n");
  }
  // The error comes after more than 100000 bytes of comment, so the file reader must still give
  // the same message, line included, this far into its input.
  docs.push_back("#" + std::string(100000, 'c') + "\nname: x\ntype: [1\n");
  for (const auto& doc : docs) {
    const auto path = dir / "doc.yaml";
    std::ofstream(path, std::ios::binary) << doc;
    std::vector<schema::ReadWarning> fromText, fromFile;
    // Parsing the text gives the reference result, and the file is held to it. Nothing is compared
    // with fixed values here, so this test shows that both ways agree, not that either is right.
    const auto want = schema::Parse(doc, &fromText);
    const auto got = schema::ParseFile(path.string(), &fromFile);
    // Some documents are very long, so failure messages quote just the first 60 bytes.
    const std::string head = doc.substr(0, 60);
    ASSERT_EQ(got.ok(), want.ok()) << head << (got.ok() ? "" : got.error().message());
    if (!want.ok()) {
      EXPECT_EQ(got.error().message(), want.error().message()) << head;
      // Two equal errors settle the case; without a record on either side, the comparisons below
      // would have nothing to read.
      continue;
    }
    EXPECT_EQ(got->Name, want->Name) << head;
    EXPECT_EQ(got->Steps.size(), want->Steps.size()) << head;
    if (!want->Steps.empty() && !want->Steps[0].Inputs.empty()) {
      EXPECT_EQ(got->Steps[0].Inputs.begin()->second.String, want->Steps[0].Inputs.begin()->second.String) << head;
    }
    // Both lists must match in length and order too, so a document read a second time must not
    // report its warnings twice.
    EXPECT_EQ(fromFile, fromText) << head;
  }
  std::filesystem::remove_all(dir);
}

// Field-map values follow the YAML 1.2 core schema: integers keep the digits
// as written, octal and hex are given in decimal, YAML 1.1 forms stay text.
TEST(ToStringTest, FieldMapNumbers) {
  // Forms that look like numbers but fall outside the core schema stay as written: the capital
  // `0X1F`, the signed `-0x10`, `0o8` with its invalid digit, and hex too large to convert. Floats
  // are normalised, so `100.0` becomes `100` and `1000000.0` becomes `1e+06`. A quoted value is
  // left as it is.
  struct Case {
    const char* yaml;
    const char* text;
  } cases[] = {
      {"02134", "02134"},
      {"0123456789", "0123456789"},
      {"12345678901234567890", "12345678901234567890"},
      {"-12345678901234567890", "-12345678901234567890"},
      {"+5", "+5"},
      {"-0", "-0"},
      {"007", "007"},
      {"0o17", "15"},
      {"0x1F", "31"},
      {"0xffffffffffffffffff", "0xffffffffffffffffff"},
      {"0X1F", "0X1F"},
      {"-0x10", "-0x10"},
      {"0o8", "0o8"},
      {"1_000", "1_000"},
      {"0b11", "0b11"},
      {"1:30", "1:30"},
      {"2026-02-25", "2026-02-25"},
      {"1.5", "1.5"},
      {"100.0", "100"},
      {"1000000.0", "1e+06"},
      {"1e3", "1000"},
      {"-.5", "-0.5"},
      {".inf", "+Inf"},
      {"-.Inf", "-Inf"},
      {".nan", "NaN"},
      {"+.nan", "+.nan"},
      {"True", "true"},
      {"yes", "yes"},
      {"~", ""},
      {"'0x10'", "0x10"},
  };
  for (const auto& c : cases) {
    auto d = parse(std::string("steps:\n  - action: x\n    inputs:\n      m: {v: ") + c.yaml + "}\n");
    ASSERT_EQ(d.Steps.size(), 1u) << c.yaml;
    EXPECT_EQ(d.Steps[0].Inputs.at("m").FieldMap.at("v"), c.text) << c.yaml;
    // With a single pair there is nothing to join, so the flattened string is just `v=` and the
    // same text.
    EXPECT_EQ(d.Steps[0].Inputs.at("m").String, std::string("v=") + c.text) << c.yaml;
  }
}

// A stage step reference is an order number only when it is an integer that
// fits in 64 bits; any other scalar is a step id.
TEST(ParseTest, StepRefNumbers) {
  auto d = parse(
      "stages:\n  - label: L\n    value: v\n    steps: [3, 0x10, 0o7, -2, 1.5, .inf, "
      "99999999999999999999, 1_0, 2026-01-01, \"4\"]\n");
  const auto& refs = d.Stages[0].Steps;
  ASSERT_EQ(refs.size(), 10u);
  // Each pair holds the expected `Index` and `ID`, of which one is in use: 0x10 gives index 16 and
  // no id, while the number too big for 64 bits gives index 0 and keeps its digits as the id.
  const std::pair<int64_t, std::string> want[] = {
      {3, ""},    {16, ""},          {7, ""}, {-2, ""}, {0, "1.5"}, {0, ".inf"}, {0, "99999999999999999999"},
      {0, "1_0"}, {0, "2026-01-01"}, {0, "4"}};
  for (size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(refs[i].Index, want[i].first) << i;
    EXPECT_EQ(refs[i].ID, want[i].second) << i;
  }
}

// Keys a record does not have are left out and reported with the nearest key.
TEST(ParseTest, UnknownKeysAreReported) {
  std::vector<schema::ReadWarning> warnings;
  auto d = schema::Parse(R"(nmae: x
name: x
custom: {own: data}
trigger: {type: daily, tabel: incident}
inputs:
  - name: a
    lable: A
stages:
  - label: S
    value: s
    step: [1]
steps:
  - action: log
    inptus: {message: hi}
    inputs:
      when: {date_type: relative, durration: 3}
      code: {script: x, lang: js}
  - if: c
    asign_outputs: x
    then: [{end: e, Name: n}]
    else_if: [{condition: c, thn: []}]
    branches: [[{end: e, xyz: 1}]]
_metadata:
  steps:
    u1: {sys_id: s, typ: action}
  containers:
    c1: {kind: else, uiid: u, parent: p}
  extra: 1
)",
                         &warnings);
  ASSERT_TRUE(d.ok()) << d.error().message();
  std::vector<std::string> messages;
  for (const auto& w : warnings) messages.push_back(w.message);
  // Warnings come in document order, each with the path of the record that holds the key. A
  // suggestion is added just where a known key is close enough, so `typ` gets one and `lang` does
  // not.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "unknown key \"nmae\" at the top level; did you mean \"name\"?",
                          "unknown key \"custom\" at the top level",
                          "unknown key \"tabel\" in trigger; did you mean \"table\"?",
                          "unknown key \"lable\" in input[0]; did you mean \"label\"?",
                          "unknown key \"step\" in stages[0]; did you mean \"steps\"?",
                          "unknown key \"inptus\" in steps[0]; did you mean \"inputs\"?",
                          "unknown key \"durration\" in steps[0].inputs.when; did you mean \"duration\"?",
                          "unknown key \"lang\" in steps[0].inputs.code",
                          "unknown key \"asign_outputs\" in steps[1]; did you mean \"assign_outputs\"?",
                          "unknown key \"Name\" in steps[1].then[0]; did you mean \"name\"?",
                          "unknown key \"thn\" in steps[1].else_if[0]; did you mean \"then\"?",
                          "unknown key \"xyz\" in steps[1].branches[0][0]",
                          "unknown key \"typ\" in _metadata.steps.u1; did you mean \"type\"?",
                          "unknown key \"parent\" in _metadata.containers.c1",
                          "unknown key \"extra\" in _metadata",
                      }));
  // Each at its key: "nmae", "tabel", "inptus", "durration" (whose value
  // form is read from a node), "thn".
  const std::pair<size_t, schema::SourcePos> places[] = {
      {0, {1, 1}}, {2, {4, 24}}, {5, {14, 5}}, {6, {16, 35}}, {10, {21, 30}}};
  for (const auto& [i, pos] : places) {
    EXPECT_EQ(warnings[i].pos.line, pos.line) << warnings[i].message;
    EXPECT_EQ(warnings[i].pos.column, pos.column) << warnings[i].message;
  }
  // What the known keys hold is read as ever.
  EXPECT_EQ(d->Trigger->Type, "daily");
  // The misspelt `durration: 3` was dropped, so the duration keeps its default of 0.
  EXPECT_EQ(d->Steps[0].Inputs.at("when").Forms->Duration, 0);
  EXPECT_EQ(d->Steps[0].Inputs.at("code").Forms->Script, "x");
  // A document without such keys has no warnings; input names are free.
  auto clean = schema::Parse("name: x\nsteps: [{action: a, inputs: {anything: 1}}]\n", &warnings);
  ASSERT_TRUE(clean.ok());
  // The vector still held the warnings of the first parse, so this also shows that `Parse` clears
  // the list it is given.
  EXPECT_TRUE(warnings.empty());
}

TEST(ToStringTest, PlainForms) {
  auto d = parse(
      "steps:\n  - action: x\n    inputs:\n      m: {a: 100.0, b: 1000000.0, c: 0.5, d: 1e-5, e: True,"
      " f: 0x10, g: ~, h: \"007\", i: [1, two], j: {k: v}}\n");
  // Comparing the whole map also catches extra keys. A nested list is written as `[1 two]` and a
  // nested map as `map[k:v]`, while the quoted `"007"` keeps its zeros.
  EXPECT_EQ(d.Steps[0].Inputs.at("m").FieldMap, (std::map<std::string, std::string>{{"a", "100"},
                                                                                    {"b", "1e+06"},
                                                                                    {"c", "0.5"},
                                                                                    {"d", "1e-05"},
                                                                                    {"e", "true"},
                                                                                    {"f", "16"},
                                                                                    {"g", ""},
                                                                                    {"h", "007"},
                                                                                    {"i", "[1 two]"},
                                                                                    {"j", "map[k:v]"}}));
}

}  // namespace

namespace {

// Where each record of a small document starts: its node, or for a step input
// its key; columns count characters, not bytes. A document with an anchor is
// read another way and must give the same places.
TEST(ParseTest, RecordsKnowWhereTheyStart) {
  // The positions checked below are counted from this text, so a line added or indented
  // differently here moves them. The accented letter takes two bytes but one column, which puts
  // `first` at column 20 and not 21.
  const std::string doc =
      "name: Positions\n"
      "trigger:\n"
      "    type: record_created\n"
      "    table: incident\n"
      "inputs:\n"
      "    - name: caller\n"
      "      type: reference\n"
      "stages:\n"
      "    - label: One\n"
      "      value: one\n"
      "      steps: [\"\xc3\xa9\", first]\n"
      "steps:\n"
      "    - id: first\n"
      "      if: Priority is 1\n"
      "      inputs:\n"
      "        operator: '='\n"
      "        values: {state: 2}\n"
      "      then:\n"
      "        - action: log\n"
      "          inputs:\n"
      "            message: hi\n"
      "      else_if:\n"
      "        - condition: c\n"
      "          then:\n"
      "            - action: log\n"
      "    - parallel: p\n"
      "      branches:\n"
      "        - - action: log\n";
  using P = std::pair<int, int>;
  auto at = [](const schema::SourcePos& p) { return P{p.line, p.column}; };
  // The anchored line is added at the very end, so it switches the way of reading without moving
  // any record above it.
  for (const std::string& text : {doc, doc + "description: &d anchored\n"}) {
    const FlowDef d = parse(text);
    EXPECT_EQ(at(d.pos), P(1, 1));
    ASSERT_TRUE(d.Trigger.has_value());
    EXPECT_EQ(at(d.Trigger->pos), P(3, 5));
    ASSERT_EQ(d.Inputs.size(), 1u);
    EXPECT_EQ(at(d.Inputs[0].pos), P(6, 7));
    ASSERT_EQ(d.Stages.size(), 1u);
    EXPECT_EQ(at(d.Stages[0].pos), P(9, 7));
    ASSERT_EQ(d.Stages[0].Steps.size(), 2u);
    EXPECT_EQ(at(d.Stages[0].Steps[0].pos), P(11, 15));
    EXPECT_EQ(at(d.Stages[0].Steps[1].pos), P(11, 20));
    ASSERT_EQ(d.Steps.size(), 2u);
    const schema::StepDef& first = d.Steps[0];
    EXPECT_EQ(at(first.pos), P(13, 7));
    // Inputs are the exception: their place is the key, here column 9, and not the value that
    // follows it.
    EXPECT_EQ(at(first.Inputs.at("operator").pos), P(16, 9));
    EXPECT_EQ(at(first.Inputs.at("values").pos), P(17, 9));
    ASSERT_EQ(first.Then.size(), 1u);
    EXPECT_EQ(at(first.Then[0].pos), P(19, 11));
    EXPECT_EQ(at(first.Then[0].Inputs.at("message").pos), P(21, 13));
    ASSERT_EQ(first.ElseIfs.size(), 1u);
    EXPECT_EQ(at(first.ElseIfs[0].pos), P(23, 11));
    ASSERT_EQ(first.ElseIfs[0].Then.size(), 1u);
    EXPECT_EQ(at(first.ElseIfs[0].Then[0].pos), P(25, 15));
    EXPECT_EQ(at(d.Steps[1].pos), P(26, 7));
    ASSERT_EQ(d.Steps[1].Branches.size(), 1u);
    ASSERT_EQ(d.Steps[1].Branches[0].size(), 1u);
    // Both dashes of the nested list come before the step, at columns 9 and 11, so the step itself
    // starts at column 13.
    EXPECT_EQ(at(d.Steps[1].Branches[0][0].pos), P(28, 13));
  }
  // Records built in memory have no place.
  EXPECT_EQ(at(schema::StepDef{}.pos), P(0, 0));
}

}  // namespace
