#pragma once

#include <string>

#include "cli/flag_set.h"

namespace cli {

// What --output asks for. Any value but these (empty included) means the
// human-readable form; sarif and junit are reports of --validate only.
enum class OutputFormat { Human, Json, Sarif, Junit };
OutputFormat OutputFormatNamed(const std::string& output);

// The defaults of the string options that have one.
inline constexpr const char* kDefaultFormat = "full";
inline constexpr const char* kDefaultConnections = "8";
inline constexpr const char* kDefaultInitType = "flow";
inline constexpr const char* kDefaultInitName = "My Flow";

// Every command-line option, filled once by the parser: RegisterOptions binds
// each member to its option, so no option is looked up by name afterwards. A
// new option is one member here and one line in RegisterOptions.
struct Options {
  // The instance and its credentials (show, export, create, update).
  std::string instance;  // --instance, else SN_INSTANCE
  std::string user;
  std::string pass;
  std::string clientID;
  std::string clientSecret;

  // Show.
  std::string sysID;
  std::string format;  // full, text, tree or yaml; show_command checks it
  bool inputs = false;
  bool values = false;

  // The other commands; each is chosen by its option.
  std::string exportID;  // --export
  bool withUUID = false;
  std::string exportAll;    // --export-all <folder>
  std::string scope;        // --scope: the flows of this application scope
  std::string query;        // --query: the flows this encoded query selects
  std::string connections;  // --connections: a whole number; export_all_command checks it
  std::string create;       // --create <file>
  std::string update;       // --update <file>
  bool dryRun = false;
  std::string diff;      // the first side; the second follows as an argument or a second --diff
  std::string validate;  // the first file; further files follow as arguments
  bool strict = false;
  std::string editor;  // the listen address
  std::string serve;
  bool lsp = false;       // --lsp: the language server on standard input and output
  bool isPublic = false;  // --public
  bool dev = false;
  bool init = false;
  std::string initType;
  std::string initName;
  bool version = false;

  // Output.
  std::string output;  // "json", "sarif" or "junit" for machine-readable output
  bool noColor = false;
  bool debug = false;

  bool JsonOutput() const { return output == "json"; }
  // Output for a program to read: no update banner, no progress.
  bool MachineOutput() const { return OutputFormatNamed(output) != OutputFormat::Human; }
};

// Registers every command-line option with its help text and default, each
// bound to its member of `options`, which must outlive the parse.
void RegisterOptions(FlagSet& flags, Options& options);

// The usage text shown when the show command lacks --instance or --sys-id.
extern const char* const kUsageText;

}  // namespace cli
