/*
 * Parses command-line arguments straight into variables that the caller has bound beforehand.
 * Registration stores a pointer to each variable and writes its default at once, so it has to come
 * before parsing. Parsing then walks the arguments once, filling the variables and recording
 * string values and positional arguments in order. Both an error and a request for help print the
 * same listing.
 */
#include "cli/flag_set.h"

#include "util/text.h"

namespace cli {

namespace {

// The boolean spellings the parser accepts: 1 0 t f T F true false TRUE FALSE True False.
bool parseBoolText(const std::string& text, bool& out) {
  static const char* const kTrue[] = {"1", "t", "T", "true", "TRUE", "True"};
  static const char* const kFalse[] = {"0", "f", "F", "false", "FALSE", "False"};
  for (const char* t : kTrue) {
    // The comma expression sets `out` and then returns true; with no match, `out` keeps its old
    // value.
    if (text == t) return out = true, true;
  }
  for (const char* f : kFalse) {
    if (text == f) return out = false, true;
  }
  return false;
}

}  // namespace

void FlagSet::AddString(const std::string& name, std::string* target, const std::string& defaultValue,
                        const std::string& help) {
  *target = defaultValue;
  // Exactly one of the two pointers is set, and that alone tells a string option from a boolean
  // one later. Registering a name again replaces the earlier entry.
  flags_[name] = Flag{help, defaultValue, target, nullptr};
}

void FlagSet::AddBool(const std::string& name, bool* target, const std::string& help) {
  *target = false;
  flags_[name] = Flag{help, "", nullptr, target};
}

void FlagSet::PrintHelp(const std::string& program, std::ostream& out) const {
  out << "Usage of " << program << ":\n";
  for (const auto& [name, f] : flags_) {
    std::string line = "  -" + name;
    const bool isBool = f.boolean != nullptr;
    if (!isBool) line += " string";
    // A one-letter option keeps its help on the same line.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    std::string help = f.help;
    // The replacement is six characters long (line feed, four spaces, tab), so the search resumes
    // after it; otherwise it would find the same line feed forever.
    for (size_t p = 0; (p = help.find('\n', p)) != std::string::npos; p += 6) {
      help.replace(p, 1, "\n    \t");
    }
    line += help;
    if (!isBool && !f.defaultValue.empty()) line += " (default " + util::Quote(f.defaultValue) + ")";
    out << line << "\n";
  }
}

FlagSet::Outcome FlagSet::Parse(const std::vector<std::string>& args, const std::string& program, std::ostream& err,
                                bool interspersed) {
  auto fail = [&](const std::string& message) {
    err << message << "\n";
    PrintHelp(program, err);
    return Outcome::Error;
  };
  // Only the recorded arguments are reset; bound variables keep what they hold, so an earlier
  // parse's values would remain.
  positional_.clear();
  sequence_.clear();
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as positional.
    if (arg.size() < 2 || arg[0] != '-') {
      if (!interspersed) break;
      positional_.push_back(arg);
      sequence_.push_back({"", arg});
      continue;
    }
    size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the options
        ++i;
        break;
      }
    }
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + arg);
    std::string value;
    bool hasValue = false;
    // Only the first "=" splits, so "--query=a=b" gives the name "query" and the value "a=b".
    // "--query=" gives an empty value and takes no further argument.
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      hasValue = true;
    }
    auto it = flags_.find(name);
    if (it == flags_.end()) {
      // Reached only when neither name is registered, so a registered "h" or "help" would win.
      if (name == "help" || name == "h") {
        PrintHelp(program, err);
        return Outcome::Help;
      }
      return fail("flag provided but not defined: -" + name);
    }
    Flag& f = it->second;
    if (f.boolean != nullptr) {
      if (hasValue) {
        if (!parseBoolText(value, *f.boolean)) {
          return fail("invalid boolean value " + util::Quote(value) + " for -" + name + ": parse error");
        }
      } else {
        *f.boolean = true;
      }
      // A boolean never takes the next argument: in "--strict false" the "false" is handled as a
      // positional argument.
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return fail("flag needs an argument: -" + name);
      // The next argument is taken whatever it looks like, even with a leading dash: "--user
      // --debug" sets the user to "--debug".
      value = args[++i];
    }
    *f.text = value;
    sequence_.push_back({name, value});
  }
  // After "--" or an early stop, the rest is positional, dashes or not. When the loop above ran to
  // its end, nothing is left here.
  for (; i < args.size(); ++i) {
    positional_.push_back(args[i]);
    sequence_.push_back({"", args[i]});
  }
  return Outcome::Ok;
}

}  // namespace cli
