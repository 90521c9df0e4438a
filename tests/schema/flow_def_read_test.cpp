#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "schema/flow_def.h"
#include "schema/yaml_values.h"

namespace {

using schema::FlowDef;

FlowDef parse(const std::string& text) {
  auto d = schema::Parse(text);
  EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error().message()) << "\n" << text;
  return d.ok() ? *d : FlowDef{};
}

TEST(ParseTest, EmptyAndUnknownKeys) {
  auto empty = parse("");
  EXPECT_EQ(empty.Name, "");
  EXPECT_TRUE(empty.Steps.empty());
  auto d = parse("name: x\nunknown: [1, 2]\nsteps:\n  - action: log\n    extra: {a: 1}\n---\nname: second\n");
  EXPECT_EQ(d.Name, "x");
  ASSERT_EQ(d.Steps.size(), 1u);
}

TEST(ParseTest, StepRefs) {
  auto d = parse("stages:\n  - label: L\n    value: v\n    steps: [3, \"3\", intro, ~]\n");
  const auto& refs = d.Stages[0].Steps;
  ASSERT_EQ(refs.size(), 4u);
  EXPECT_EQ(refs[0].Index, 3);
  EXPECT_EQ(refs[0].ID, "");
  EXPECT_EQ(refs[1].ID, "3");
  EXPECT_EQ(refs[2].ID, "intro");
  EXPECT_EQ(refs[3].Index, 0);
  auto bad = schema::Parse("stages:\n  - steps:\n      - {a: 1}\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "parse YAML: stage step ref must be an integer or string");
}

TEST(ParseTest, InputValueForms) {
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
  EXPECT_EQ(in.at("values").String, "active=true^note=a\\^b^state=6");
  EXPECT_EQ(in.at("values").FieldMap.at("state"), "6");
  EXPECT_FALSE(in.at("values").IsComplex);
  EXPECT_EQ(in.at("both").Script, "s");
  EXPECT_EQ(in.at("both").Display, "");
  EXPECT_TRUE(in.at("pair").IsComplex);
  EXPECT_EQ(in.at("pair").Value, "");
  EXPECT_EQ(in.at("date").Duration, 3);
  EXPECT_EQ(in.at("baddate").Duration, 0);
  EXPECT_EQ(in.at("floaty").Duration, 2);
  EXPECT_TRUE(in.at("emptymap").IsComplex);
  EXPECT_EQ(in.at("emptymap").String, "");
  auto list = schema::Parse("steps:\n  - action: x\n    inputs:\n      a: [1, 2]\n");
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().message().rfind("parse YAML: ", 0), 0u);
}

TEST(ParseTest, StepTypeAndCounts) {
  auto d = parse("steps:\n  - action: \"\"\n    wait: w\n  - if: c\n    then: [{action: a}]\n"
                 "    else_if: [{condition: x, then: [{action: b}, {action: c}]}]\n"
                 "    else: [{action: d}]\n  - parallel: p\n    branches: [[{action: e}], [{action: f}]]\n");
  EXPECT_EQ(d.Steps[0].StepType(), "wait");
  EXPECT_EQ(d.Steps[0].TypeKeyCount(), 1);
  EXPECT_EQ(d.Steps[1].StepType(), "if");
  EXPECT_EQ(schema::CountSteps(d.Steps), 3 + 1 + 2 + 1 + 2);
}

TEST(ParseTest, TypesOfScalarFields) {
  auto d = parse("name: 5\nactive: false\ninputs:\n  - name: n\n    mandatory: yes\n    max_length: 0x10\n"
                 "    array: \"on\"\n");
  EXPECT_EQ(d.Name, "5");
  ASSERT_TRUE(d.Active.has_value());
  EXPECT_FALSE(*d.Active);
  EXPECT_TRUE(d.Inputs[0].Mandatory);
  EXPECT_EQ(d.Inputs[0].MaxLength, 16);
  EXPECT_TRUE(d.Inputs[0].Array);
  auto bad = schema::Parse("name: {a: 1}\ninputs:\n  - name: n\n    max_length: \"5\"\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(),
            "parse YAML: yaml: unmarshal errors:\n  line 1: cannot unmarshal !!map into string\n"
            "  line 4: cannot unmarshal !!str `5` into int");
}

TEST(ParseTest, HostileInput) {
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'k'; ++c) {
    const char prev = static_cast<char>(c - 1);
    laughs += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" +
              prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
  }
  const std::string laughsAsKey = laughs + "? *k\n: v\n";
  laughs += "steps:\n  - action: x\n    inputs:\n      v: {all: *k}\n";
  for (const std::string& text : {deep, "steps: [" + std::string(3000, '{') + "]", laughs, laughsAsKey,
                                  std::string("\x00\x01\xff\xfe", 4), std::string("steps: {a: 1}"),
                                  std::string("- 1\n- 2\n"), std::string("name: [unclosed")}) {
    auto r = schema::Parse(text);
    ASSERT_FALSE(r.ok()) << text.substr(0, 80);
    EXPECT_EQ(r.error().message().rfind("parse YAML: ", 0), 0u) << r.error().message();
  }
  auto huge = schema::Parse("name: " + std::string(5 << 20, 'x') + "\n");
  ASSERT_TRUE(huge.ok());
  EXPECT_EQ(huge->Name.size(), 5u << 20);
}

TEST(ParseFileTest, SizeLimitAndMessages) {
  const auto dir = std::filesystem::temp_directory_path() / ("tavrine-parse-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto exact = dir / "exact.yaml";
  {
    std::ofstream f(exact, std::ios::binary);
    const std::string head = "name: x\n#";
    f << head << std::string(static_cast<size_t>(schema::kMaxDefinitionFileSize) - head.size() - 1, 'c') << "\n";
  }
  EXPECT_EQ(std::filesystem::file_size(exact), static_cast<uintmax_t>(schema::kMaxDefinitionFileSize));
  auto ok = schema::ParseFile(exact.string());
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(ok->Name, "x");
  {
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

TEST(ToStringTest, PlainForms) {
  auto d = parse("steps:\n  - action: x\n    inputs:\n      m: {a: 100.0, b: 1000000.0, c: 0.5, d: 1e-5, e: True,"
                 " f: 0x10, g: ~, h: \"007\", i: [1, two], j: {k: v}}\n");
  EXPECT_EQ(d.Steps[0].Inputs.at("m").FieldMap,
            (std::map<std::string, std::string>{{"a", "100"}, {"b", "1e+06"}, {"c", "0.5"}, {"d", "1e-05"},
                                                {"e", "true"}, {"f", "16"}, {"g", ""}, {"h", "007"},
                                                {"i", "[1 two]"}, {"j", "map[k:v]"}}));
}

}  // namespace
