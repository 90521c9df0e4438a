/*
 * Pins how a listen address is read, written back, and used to judge Host headers.
 * ParseListenAddress gives host, port and the two flags, and HostAllowed compares a header with
 * that result and with a port passed separately, because the address itself may ask for port 0.
 */
#include "editor/address.h"

#include <gtest/gtest.h>

namespace {

TEST(ListenAddressTest, ReadsHostAndPort) {
  struct Case {
    std::string text, host;
    int port;
    bool hostGiven, loopback;
  } cases[] = {
      {":3000", "127.0.0.1", 3000, false, true},
      {":0", "127.0.0.1", 0, false, true},
      {"127.0.0.1:8080", "127.0.0.1", 8080, true, true},
      {"localhost:3000", "localhost", 3000, true, true},
      {"LocalHost:3000", "localhost", 3000, true, true},
      {"[::1]:3000", "::1", 3000, true, true},
      {"0.0.0.0:3000", "0.0.0.0", 3000, true, false},
      {"[::]:3000", "::", 3000, true, false},
      {"192.168.1.5:65535", "192.168.1.5", 65535, true, false},
      {"editor.example:3000", "editor.example", 3000, true, false},
  };
  for (const auto& c : cases) {
    auto a = editor::ParseListenAddress(c.text);
    ASSERT_TRUE(a.ok()) << c.text << ": " << a.error().message();
    EXPECT_EQ(a->host, c.host) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
    EXPECT_EQ(a->hostGiven, c.hostGiven) << c.text;
    EXPECT_EQ(a->loopback, c.loopback) << c.text;
  }
}

TEST(ListenAddressTest, RefusesWhatIsNotHostAndPort) {
  // Port 65536 is one above the largest valid port, and an IPv6 host without brackets is refused
  // because its last colon could belong to the address or to the port.
  for (const char* text : {"", "3000", ":", ":http", ":65536", ":-1", ":30 00", "::1:3000", "[::1]", "[::1]3000",
                           "[nothost]:3000", "a b:3000", "user@host:3000", "host/path:3000"}) {
    auto a = editor::ParseListenAddress(text);
    ASSERT_FALSE(a.ok()) << text;
    EXPECT_NE(a.error().message().find("give [host]:port"), std::string::npos) << a.error().message();
  }
}

TEST(ListenAddressTest, HostPortBracketsIPv6) {
  EXPECT_EQ(editor::HostPort("127.0.0.1", 3000), "127.0.0.1:3000");
  EXPECT_EQ(editor::HostPort("::1", 3000), "[::1]:3000");
}

TEST(HostCheckTest, OnlyNamesOfTheServedAddress) {
  const auto loop = *editor::ParseListenAddress(":3000");
  const auto any = *editor::ParseListenAddress("0.0.0.0:3000");
  const auto named = *editor::ParseListenAddress("editor.example:3000");
  // A loopback address accepts any of the loopback spellings, a wildcard address accepts IP
  // literals and localhost but no other DNS name, and a named address accepts only its own name.
  // The port has to match in each case.
  struct Case {
    const editor::ListenAddress* addr;
    std::string header;
    bool allowed;
  } cases[] = {
      {&loop, "127.0.0.1:3000", true},
      {&loop, "localhost:3000", true},
      {&loop, "LOCALHOST:3000", true},
      {&loop, "[::1]:3000", true},
      {&loop, "127.0.0.1:3001", false},  // another port
      {&loop, "127.0.0.1", false},       // port 80 implied
      {&loop, "", false},
      {&loop, "attacker.example:3000", false},  // a rebound DNS name
      {&loop, "localhost.attacker.example:3000", false},
      {&loop, "127.0.0.1:3000:3000", false},
      {&loop, "[::1:3000", false},
      {&any, "192.168.1.5:3000", true},
      {&any, "localhost:3000", true},
      {&any, "[fe80::1]:3000", true},
      {&any, "attacker.example:3000", false},
      {&any, "192.168.1.5:80", false},
      {&named, "editor.example:3000", true},
      {&named, "Editor.Example:3000", true},
      {&named, "127.0.0.1:3000", false},
      {&named, "other.example:3000", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor::HostAllowed(c.header, *c.addr, 3000), c.allowed) << c.addr->host << " / " << c.header;
  }
}

}  // namespace
