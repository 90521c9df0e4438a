/*
 * Cuts the input into arguments at NUL bytes and parses them with the registered options; error
 * text goes to a local stream and is dropped.
 */
#include <sstream>
#include <string>
#include <vector>

#include "cli/flag_set.h"
#include "cli/options.h"
#include "fuzz/targets.h"

namespace fuzz {

int OptionParser(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  // The last argument has no NUL after it, so "a\0\0b" gives "a", "" and "b", and empty input
  // gives one empty argument.
  args.push_back(std::move(cur));
  cli::FlagSet flags;
  cli::Options options;
  cli::RegisterOptions(flags, options);
  std::ostringstream err;
  (void)flags.Parse(args, "tavrine", err);
  return 0;
}

}  // namespace fuzz
