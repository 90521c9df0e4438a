#pragma once

#include <memory>
#include <string>

namespace apply {

// Where new identities come from. Every record a plan writes gets its sys_id
// (and a step its ui id) here, before any request, so that a write whose
// answer is lost still names a record we know about.
class IdSource {
 public:
  virtual ~IdSource() = default;
  // 32 lower-case hexadecimal digits.
  virtual std::string NewSysID() = 0;
  // A lower-case UUID, version 4.
  virtual std::string NewUIID() = 0;
};

// Identities from the operating system's random source.
std::unique_ptr<IdSource> RandomIds();

// Identities counted up from a seed, the same on every run: for tests and
// benchmarks that compare plans.
std::unique_ptr<IdSource> CountingIds(unsigned seed = 1);

}  // namespace apply
