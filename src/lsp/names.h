#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lsp/text_document.h"
#include "lsp/yaml_lines.h"

namespace lsp {

// What a data pill or a declaration names: a step by its id, a flow input
// or a scratch variable by its name, or the trigger.
enum class NameKind { Step, Input, Variable, Trigger };

struct Name {
  NameKind kind = NameKind::Step;
  std::string text;  // the id or name; empty for the trigger
  bool operator==(const Name&) const = default;
};

// Where a name is written: its line and the bytes of the name itself.
struct NameSpan {
  size_t line = 0;
  size_t begin = 0, end = 0;  // byte offsets within the line
};

// One "$..." reference in the text ("$find.record", "$input.reason").
struct Pill {
  NameSpan whole;  // from the "$" to the end of its last part
  Name target;
  NameSpan name;      // the part that names the target (empty span for the trigger)
  std::string field;  // what follows the name: "record", "current.number"
};

// Every pill of the document, in document order, block scalars included.
std::vector<Pill> FindPills(const TextDocument& doc);

// Where the document declares `name`: the value of a step's "id", or of the
// "name" of an entry of the top-level "inputs" or "variables"; for the
// trigger, its key.
std::optional<NameSpan> FindDeclaration(const YamlLines& lines, const TextDocument& doc, const Name& name);

// The name at a place: in a pill, or on a declaration's value. `offset` is a
// byte offset within `line`.
struct NameAt {
  Name name;
  NameSpan span;  // where that name is written at the place
};
std::optional<NameAt> FindNameAt(const YamlLines& lines, const TextDocument& doc, size_t line, size_t offset);

// Every place that writes `name`: its declaration first, then each pill that
// names it, and for a step the stages that list it by id.
std::vector<NameSpan> FindOccurrences(const YamlLines& lines, const TextDocument& doc, const Name& name);

// Every step id, input and variable the document declares, in document
// order, with a short description ("string", "Look Up Record").
struct Declaration {
  Name name;
  NameSpan span;
  std::string detail;
};
std::vector<Declaration> Declarations(const YamlLines& lines, const TextDocument& doc);

}  // namespace lsp
