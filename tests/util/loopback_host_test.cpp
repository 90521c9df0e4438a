/*
 * Checks which host strings count as loopback: localhost in either case, four-part addresses
 * starting with 127, and spellings of ::1 with or without brackets.
 */
#include "util/loopback_host.h"

#include <gtest/gtest.h>

namespace {

TEST(LoopbackHostTest, LoopbackHosts) {
  for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1", "[::1]", "0:0:0:0:0:0:0:1",
                           "0000:0000::0001", "[0::1]"}) {
    EXPECT_TRUE(util::IsLoopbackHost(host)) << host;
  }
  // Near misses must fail too: 256 is too large for an octet, and nine groups or a five-digit
  // group are not valid IPv6.
  for (const char* host : {"dev12345.service-now.com", "10.0.0.1", "128.0.0.1", "0.0.0.0", "[::2]",
                           "localhost.example.com", "", "127.0.0.256", "127.0.0", "127.0.0.1.", "::", "1::1",
                           "::1::", "::ffff:127.0.0.1", "0:0:0:0:0:0:0:0:1", "00000::1"}) {
    EXPECT_FALSE(util::IsLoopbackHost(host)) << host;
  }
}

}  // namespace
