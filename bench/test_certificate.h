#pragma once

#include <cstdlib>
#include <string>

namespace bench {

// Writes a one-day self-signed certificate for 127.0.0.1 (cert.pem, key.pem)
// into `dir` with openssl; returns the certificate's path, or "" on failure.
inline std::string MakeCertificate(const std::string& dir) {
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + dir + "/key.pem -out " + dir +
                          "/cert.pem -days 1 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 ? dir + "/cert.pem" : "";
}

}  // namespace bench
