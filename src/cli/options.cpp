/*
 * Defines the command line: which options exist, their help texts and defaults, and the member of
 * Options each one fills. RegisterOptions has to run before the FlagSet parses, after which
 * callers read the members directly. Option values are stored as given, with no check here, so a
 * bad format or number is not a parse error. The output name is turned into an enum by a separate
 * function, and the usage text is a fixed string kept apart from the generated help listing.
 */
#include "cli/options.h"

namespace cli {

// The comparison is exact, letter case included: "json" gives Json, while "JSON" falls through to
// Human like any unknown name. A caller that wants to reject unknown names must look at the text
// itself.
OutputFormat OutputFormatNamed(const std::string& output) {
  if (output == "json") return OutputFormat::Json;
  if (output == "sarif") return OutputFormat::Sarif;
  if (output == "junit") return OutputFormat::Junit;
  return OutputFormat::Human;
}

// Each call writes the default into its member at once, so anything put into `o` beforehand is
// lost. The order of the calls does not show in the help, which is sorted by name.
void RegisterOptions(FlagSet& f, Options& o) {
  f.AddString("instance", &o.instance, "", "ServiceNow instance URL (e.g., https://dev12345.service-now.com)");
  f.AddString("sys-id", &o.sysID, "", "Flow sys_id (32-char hex)");
  f.AddString("user", &o.user, "", "ServiceNow username");
  // With an empty default, the member alone cannot tell a missing option from one given as
  // "--pass=". The help listing shows a default only when it is not empty, so none appears here.
  f.AddString("pass", &o.pass, "", "ServiceNow password (or set SN_PASSWORD env)");
  f.AddString("format", &o.format, kDefaultFormat, "Output format: full, text, tree, yaml");
  f.AddBool("inputs", &o.inputs, "Show action type input schemas per step");
  f.AddBool("values", &o.values, "Show configured values per step (conditions, field mappings)");
  f.AddString("client-id", &o.clientID, "", "OAuth2 Client ID (or set SN_CLIENT_ID env)");
  f.AddString("client-secret", &o.clientSecret, "", "OAuth2 Client Secret (or set SN_CLIENT_SECRET env)");
  f.AddBool("no-color", &o.noColor, "Disable colored output");
  f.AddBool("debug", &o.debug, "Enable debug output");
  f.AddString("create", &o.create, "", "Create a flow from a YAML definition file");
  f.AddString("update", &o.update, "",
              "Update an existing flow from a YAML file (requires sys_id + _metadata in YAML)");
  f.AddString("export", &o.exportID, "", "Export a flow as YAML to stdout (provide sys_id)");
  f.AddBool("with-uuid", &o.withUUID, "Include identity metadata in export (sys_id, step UUIDs, _metadata)");
  // A repeated option overwrites its member, so after "--diff A --diff B" this one holds B. Both
  // values are still in FlagSet::Sequence, in the order given. The line feeds in the help text are
  // indented by PrintHelp.
  f.AddString("diff", &o.diff, "",
              "Compare two flows: --diff A B, each a YAML file or a flow's sys_id on --instance\n"
              "(an existing file wins); with --with-uuid, identities are compared too.\n"
              "Exit code 0 same, 1 different, 2 trouble");
  f.AddString("export-all", &o.exportAll, "",
              "Export every flow that --scope or --query selects into this folder, one YAML file each, "
              "with an index.json manifest");
  f.AddString("scope", &o.scope, "", "With --export-all: the application scope (sys_id, namespace or name)");
  f.AddString("query", &o.query, "", "With --export-all: an encoded query on sys_hub_flow choosing the flows");
  // FlagSet knows only strings and booleans, so the number is kept as text, and
  // "--connections=abc" still parses without an error.
  f.AddString("connections", &o.connections, kDefaultConnections,
              "With --export-all: the most connections to the instance at once");
  f.AddBool("dry-run", &o.dryRun,
            "With --create/--update: validate and print planned API calls without modifying records");
  f.AddString("serve", &o.serve, "", "Start full API server + web UI (e.g., :8080)");
  f.AddString("editor", &o.editor, "", "Start local YAML editor with validation and diagrams (e.g., :3000)");
  f.AddBool("lsp", &o.lsp,
            "Language server for flow definitions on standard input and output (for editors; with --strict "
            "unknown keys are errors)");
  f.AddBool("public", &o.isPublic, "With --serve: public website mode (no app pages)");
  f.AddBool("dev", &o.dev, "Dev mode: skip embedded web assets, use Vite dev server");
  // The option takes a single value: in "--validate a.yaml b.yaml" the member gets a.yaml, and
  // b.yaml becomes a positional argument.
  f.AddString("validate", &o.validate, "",
              "Validate YAML flow definition files (offline, no SN connection); every further argument is "
              "another file");
  f.AddBool("strict", &o.strict, "With --validate or --lsp: count warnings (such as unknown keys) as errors");
  // Any text is accepted; OutputFormatNamed gives it a meaning later.
  f.AddString("output", &o.output, "", "Machine-readable output format: json; with --validate also sarif, junit");
  f.AddBool("init", &o.init, "Generate a starter YAML flow template to stdout");
  f.AddString("init-type", &o.initType, kDefaultInitType, "Template type for --init: flow or subflow");
  f.AddString("init-name", &o.initName, kDefaultInitName, "Flow name for --init template");
  f.AddBool("version", &o.version, "Show version and edition");
}

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to its source file. The text is written by hand, so a new option
// shows up here only when it is added. Note that "update" without dashes is a plain word to the
// parser, unlike the option --update, which takes a file.
const char* const kUsageText =
    "Usage: tavrine --instance <url> --sys-id <id> [auth] [options]\n"
    "       tavrine --instance <url> --create <file.yaml> [auth] [--dry-run]\n"
    "       tavrine --instance <url> --update <file.yaml> [auth] [--dry-run]\n"
    "       tavrine --instance <url> --export <sys_id> [--with-uuid]\n"
    "       tavrine --diff <file.yaml|sys_id> <file.yaml|sys_id> [--instance <url> auth] [--with-uuid]\n"
    "       tavrine --instance <url> --export-all <dir> --scope <scope> | --query <query> [--with-uuid]\n"
    "       tavrine --validate <file.yaml>... [--strict] [--output json|sarif|junit]\n"
    "       tavrine --init [--init-type subflow] [--init-name \"Name\"]\n"
    "       tavrine --editor <addr>\n"
    "       tavrine --lsp [--strict] [--instance <url> auth]\n"
    "       tavrine --serve <addr> [--public] [--dev]\n"
    "\n"
    "Authentication (pick one):\n"
    "  --client-id + --client-secret   OAuth2 Client Credentials (or SN_CLIENT_ID + SN_CLIENT_SECRET env)\n"
    "  --user + --pass                 Basic Auth (or SN_PASSWORD env)\n"
    "\n"
    "  tavrine update                  Update to the latest version\n"
    "  --version                       Show version and edition\n";

}  // namespace cli
