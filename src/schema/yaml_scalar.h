#pragma once

#include <string>
#include <string_view>

namespace schema {

enum class ScalarStyle { Plain, SingleQuoted, DoubleQuoted, Literal };

// The style in which a string value is written in block context.
ScalarStyle ChooseStringStyle(std::string_view s);

// The scalar's text in the given style (a literal block is only its header
// hints; see WriteLiteralLines).
std::string SingleQuoted(std::string_view s);
std::string DoubleQuoted(std::string_view s);
// "|" with the indentation hint (when the text starts with a space or a line
// break) and the chomping hint "-" or "+". `indentOffset` is how much deeper
// than its key the block's lines stand.
std::string LiteralHeader(std::string_view s, int indentOffset = 4);

// What a plain scalar reads as.
enum class PlainKind { Null, Bool, Int, Float, Timestamp, String };

// Resolution of a plain scalar by the YAML 1.2 core schema, as documents are
// read: null, the six boolean spellings, integers (decimal [-+]?[0-9]+, 0o
// octal, 0x hex, of any length), floats; anything else (1_000, 0b11, dates,
// yes/no) is a string. Never returns Timestamp.
PlainKind ResolveCore(std::string_view s);

// The integer forms of the core schema.
enum class CoreIntBase { Decimal, Octal, Hex };
CoreIntBase CoreIntegerBase(std::string_view s);  // for text ResolveCore calls Int

}  // namespace schema
