/*
 * Gives update tests something local to talk to: small servers on loopback ports the system picks,
 * a signing key, a scratch directory and a few file helpers. ReleaseService answers from a table
 * that the test fills on its own thread while server threads read it, so table and request log
 * share one mutex. ConnectProxy accepts on one thread and relays each connection on another, with
 * a stop flag that they poll. Destructors stop threads before the state those threads use goes
 * away, and put back the environment or remove the directory.
 */
#include "update_fixtures.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace updatetest {

ReleaseService::ReleaseService() {
  server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    {
      // The reply is copied out under the lock, so sending it holds no lock and a test can change
      // the table meanwhile. A path with no entry keeps the default status of 404.
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(req.path);
      if (auto it = replies_.find(req.path); it != replies_.end()) reply = it->second;
    }
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    if (reply.trickle.count() > 0) {
      // The end time is fixed when the request arrives, so a repeated request gets the full
      // duration again. With 100 ms and a 20 ms sleep before each piece, at most five pieces of
      // 4096 bytes go out; the stored body is not used.
      const auto until = std::chrono::steady_clock::now() + reply.trickle;
      res.set_chunked_content_provider("application/octet-stream", [until](size_t, httplib::DataSink& sink) {
        if (std::chrono::steady_clock::now() >= until) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return sink.write(std::string(4096, 'x').data(), 4096);
      });
      return;
    }
    res.set_content(reply.body, "application/octet-stream");
  });
  // The port is bound before the thread starts, so port_ is already set when the constructor
  // returns and is not written again.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // Polls up to 5000 times, about 1 ms apart, for the server to be running; after that the
  // constructor returns anyway.
  for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ReleaseService::~ReleaseService() {
  // Stopping makes listen_after_bind return; without it the join would wait forever.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

// Replaces whatever the path answered before. The trickle field keeps its default of zero, so the
// handler takes the plain body branch.
void ReleaseService::Answer(const std::string& path, int status, std::string body) {
  std::lock_guard<std::mutex> lock(mu_);
  replies_[path] = Reply{status, std::move(body), ""};
}

void ReleaseService::Redirect(const std::string& path, const std::string& location) {
  std::lock_guard<std::mutex> lock(mu_);
  replies_[path] = Reply{302, "", location};
}

void ReleaseService::Trickle(const std::string& path, std::chrono::milliseconds duration) {
  std::lock_guard<std::mutex> lock(mu_);
  replies_[path] = Reply{200, "", "", duration};
}

// The version goes into the JSON text as it is, so it must not hold quotes, backslashes or control
// characters.
void ReleaseService::Latest(const std::string& version) {
  Answer("/api/v1/version", 200, "{\"latest\":\"" + version + "\",\"download\":\"https://downloads.example/tavrine\"}");
}

// Returns a copy, because a server thread may append to the list while the caller reads.
std::vector<std::string> ReleaseService::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

SilentListener::SilentListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname reads back below. Nothing calls
  // accept: the system completes the connection from the listen queue and the client then waits
  // for an answer.
  addr.sin_port = 0;
  ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd_, 16);
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
}

SilentListener::~SilentListener() {
#ifdef _WIN32
  if (fd_ != INVALID_SOCKET) ::closesocket(fd_);
#else
  if (fd_ >= 0) ::close(fd_);
#endif
}

#ifndef _WIN32
ConnectProxy::ConnectProxy() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd_, 16);
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 20 ms timeout lets the loop notice stop_ even when no client connects.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      std::lock_guard<std::mutex> lock(mu_);
      links_.emplace_back([this, client] { serve(client); });
    }
  });
}

ConnectProxy::~ConnectProxy() {
  // The order matters: once the acceptor has been joined no new links are added, so links_ can be
  // walked without the lock, and the listening socket is closed only after the thread that polls
  // it has ended.
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& t : links_) t.join();
  ::close(fd_);
}

void ConnectProxy::serve(int client) {
  // The request head: "CONNECT 127.0.0.1:<port> HTTP/1.1" and its headers.
  std::string head;
  char buf[16384];
  // The head may come in several reads, so they are collected until the blank line. A closed
  // connection or a read error ends the loop with what has arrived.
  while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::read(client, buf, sizeof buf);
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  const size_t colon = head.find(':');
  int target = -1;
  if (head.rfind("CONNECT ", 0) == 0 && colon != std::string::npos) {
    // Counted before connecting, so a tunnel that ends in a 502 counts too.
    ++tunnels_;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(std::atoi(head.c_str() + colon + 1)));
    target = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(target, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(target);
      target = -1;
    }
  }
  const std::string answer = target >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                         : "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
  (void)!::write(client, answer.data(), answer.size());
  // Bytes after the head belong to the tunnel.
  if (const size_t end = head.find("\r\n\r\n"); target >= 0 && end + 4 < head.size()) {
    (void)!::write(target, head.data() + end + 4, head.size() - end - 4);
  }
  while (target >= 0 && !stop_) {
    pollfd p[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
    if (::poll(p, 2, 20) <= 0) continue;
    bool closed = false;
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents == 0) continue;
      const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
      // The other side is p[1 - i], so bytes from the client go to the target and the reverse. End
      // of stream, an error or a short write on either side ends the tunnel in both directions.
      if (n <= 0 || ::write(p[1 - i].fd, buf, static_cast<size_t>(n)) != n) closed = true;
    }
    if (closed) break;
  }
  if (target >= 0) ::close(target);
  ::close(client);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  // The old value is copied before setenv, which may invalidate the pointer from getenv. An unset
  // variable leaves old_ without a value, so the destructor can tell it from one set to an empty
  // string.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}
#endif

KeyPair::KeyPair() {
  // sodium_init returns 1 when the library was already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) std::abort();
  crypto_sign_keypair(publicKey, secretKey);
}

std::string Base64(const std::string& bytes) {
  // The encoded length counts the terminating NUL: three bytes need four characters plus one, and
  // the last is dropped below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string KeyPair::PublicBase64() const {
  return Base64(std::string(reinterpret_cast<const char*>(publicKey), sizeof publicKey));
}

std::string KeyPair::Sign(const std::string& message) const {
  std::string sig(crypto_sign_BYTES, '\0');
  // The length output may be null because a detached signature always has crypto_sign_BYTES bytes.
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), secretKey);
  return sig;
}

ScratchDir::ScratchDir() {
#ifdef _WIN32
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
    const auto dir = std::filesystem::temp_directory_path() / ("tavrine-update-test-" + std::to_string(random()));
    // create_directory returns false when the name is already taken; path then stays empty and the
    // loop tries another number.
    if (std::filesystem::create_directory(dir)) path = dir.string();
  }
  if (path.empty()) std::abort();
#else
  std::string tmpl = (std::filesystem::temp_directory_path() / "tavrine-update-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so tmpl holds the real path afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  path = tmpl;
#endif
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // With an error code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::filesystem::remove_all(path, ec);
}

// Lists one level only, in no fixed order, so sort the names before comparing them with a list.
std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
  return names;
}

// A file that cannot be opened reads as an empty string; Exists tells a missing file from an empty
// one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

bool Exists(const std::string& path) {
  struct stat st {};
#ifdef _WIN32
  return ::stat(path.c_str(), &st) == 0;  // no symbolic links to look at
#else
  // lstat looks at the link itself, so a symbolic link whose target is gone still exists here.
  return ::lstat(path.c_str(), &st) == 0;
#endif
}

// Follows symbolic links, unlike Exists, and returns 0 when the file cannot be examined. The mask
// keeps the setuid, setgid and sticky bits along with the permissions.
unsigned Mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace updatetest
