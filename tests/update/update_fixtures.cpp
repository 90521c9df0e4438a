#include "update_fixtures.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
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
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(req.path);
      if (auto it = replies_.find(req.path); it != replies_.end()) reply = it->second;
    }
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    res.set_content(reply.body, "application/octet-stream");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ReleaseService::~ReleaseService() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void ReleaseService::Answer(const std::string& path, int status, std::string body) {
  std::lock_guard<std::mutex> lock(mu_);
  replies_[path] = Reply{status, std::move(body), ""};
}

void ReleaseService::Redirect(const std::string& path, const std::string& location) {
  std::lock_guard<std::mutex> lock(mu_);
  replies_[path] = Reply{302, "", location};
}

void ReleaseService::Latest(const std::string& version) {
  Answer("/api/v1/version", 200,
         "{\"latest\":\"" + version + "\",\"download\":\"https://downloads.example/tavrine\"}");
}

std::vector<std::string> ReleaseService::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

SilentListener::SilentListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

KeyPair::KeyPair() {
  if (sodium_init() < 0) std::abort();
  crypto_sign_keypair(publicKey, secretKey);
}

std::string Base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string KeyPair::PublicBase64() const {
  return Base64(std::string(reinterpret_cast<const char*>(publicKey), sizeof publicKey));
}

std::string KeyPair::Sign(const std::string& message) const {
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), secretKey);
  return sig;
}

ScratchDir::ScratchDir() {
#ifdef _WIN32
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
    const auto dir = std::filesystem::temp_directory_path() / ("tavrine-update-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) path = dir.string();
  }
  if (path.empty()) std::abort();
#else
  std::string tmpl = (std::filesystem::temp_directory_path() / "tavrine-update-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  path = tmpl;
#endif
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
  return names;
}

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
  return ::lstat(path.c_str(), &st) == 0;
#endif
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace updatetest
