#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// A long-option parser: "-name" or "--name", string values after "=" or as the
// next argument, booleans set bare or by "=value". Parsing stops at the first
// argument that is not an option, or after "--". Each option is bound to the
// variable it fills, so that its value is never looked up by name.
class FlagSet {
 public:
  // `target` takes `defaultValue` now and the option's value when it is given;
  // it must outlive the parse.
  void AddString(const std::string& name, std::string* target, const std::string& defaultValue,
                 const std::string& help);
  // `target` is false until the option is given.
  void AddBool(const std::string& name, bool* target, const std::string& help);

  enum class Outcome { Ok, Help, Error };
  // Parses `args` (without the program name). On an error writes the message
  // and the help listing to `err`; for -h/--help writes the listing only.
  // With `interspersed`, an argument that is not an option is set aside and
  // parsing goes on; only "--" ends the options.
  Outcome Parse(const std::vector<std::string>& args, const std::string& program, std::ostream& err,
                bool interspersed = false);

  const std::vector<std::string>& Args() const { return positional_; }

  // Every value given to a string option and every positional argument, in
  // the order of the command line; `name` is empty for a positional argument.
  struct Given {
    std::string name, value;
  };
  const std::vector<Given>& Sequence() const { return sequence_; }

  // "Usage of <program>:" and every option sorted by name.
  void PrintHelp(const std::string& program, std::ostream& out) const;

 private:
  struct Flag {
    std::string help;
    std::string defaultValue;
    std::string* text = nullptr;  // a string option's variable
    bool* boolean = nullptr;      // a boolean option's variable
  };
  std::map<std::string, Flag> flags_;
  std::vector<std::string> positional_;
  std::vector<Given> sequence_;
};

}  // namespace cli
