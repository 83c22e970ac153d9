// A web request to an https address never follows a redirect to plain http.
// That needs an https server the web transport trusts, and it trusts only the
// system's certificates: the request runs in a child process with a mount
// namespace of its own (inside a user namespace, so no privileges are
// needed), where the system's certificate bundle is this test's certificate.
// The https server is openssl's own, answering with a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client/http_client.h"
#include "common/child_process.h"
#include "common/free_port.h"
#include "hostile_server.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

const char* const openssl = "/usr/bin/openssl";
const char* const systemBundle = "/etc/ssl/certs/ca-certificates.crt";

bool writeText(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return whole;
}

// In a forked child: a private mount namespace where `bundle` stands in for
// the system's certificates. Returns why not, or "" when done.
std::string trustOnly(const std::string& bundle) {
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "unshare: " + std::string(strerror(errno));
  if (!writeText("/proc/self/setgroups", "deny") ||
      !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    return "cannot map the user";
  }
  // Private before anything is mounted, so nothing is seen outside.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "cannot make the mounts private";
  if (mount(bundle.c_str(), systemBundle, nullptr, MS_BIND, nullptr) != 0) return "cannot mount the bundle";
  return "";
}

// The web transport's answer to GET `url` from a child that trusts only
// `bundle`: "status N", "error: ...", or "skip: why".
std::string fetchTrusting(const std::string& bundle, const std::string& url) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "skip: no pipe";
  pid_t child = fork();
  if (child == 0) {
    std::string result = trustOnly(bundle);
    if (!result.empty()) {
      result = "skip: " + result;
    } else {
      try {
        auto reply = client::makeWebHttpClient()->send("GET", url, {}, std::nullopt, 5s, 1024);
        result = "status " + std::to_string(reply.status);
      } catch (const std::exception& e) {
        result = std::string("error: ") + e.what();
      }
    }
    ssize_t ignored = write(out[1], result.data(), result.size());
    (void)ignored;
    _exit(0);
  }
  close(out[1]);
  std::string result;
  char chunk[512];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) result.append(chunk, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}

TEST(WebRedirects, FromHttpsNeverToPlainHttp) {
  if (access(openssl, X_OK) != 0 || access(systemBundle, R_OK) != 0) {
    GTEST_SKIP() << "needs " << openssl << " and " << systemBundle;
  }
  TempDir dir;
  ChildProcess certificate(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                     "-nodes", "-keyout", dir.file("key.pem"), "-out", dir.file("cert.pem"), "-days",
                                     "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_EQ(certificate.wait(30s), 0);

  HostileServer plain;
  plain.answer("/doc", {headWithLength(2), fixedBody("{}"), false});
  ASSERT_TRUE(platform::writeFile(dir.file("redirect"),
                                  "HTTP/1.1 302 Found\r\nLocation: " + plain.url() +
                                      "/doc\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                                  0644));
  unsigned short port = freeLoopbackPort();
  ChildProcess tls("/bin/sh", {"-c", "cd '" + dir.path() + "' && exec " + openssl + " s_server -accept 127.0.0.1:" +
                                         std::to_string(port) + " -cert cert.pem -key key.pem -HTTP -naccept 1"});
  ASSERT_NE(tls.readUntil("ACCEPT", 10s).find("ACCEPT"), std::string::npos) << tls.output();

  std::string result = fetchTrusting(dir.file("cert.pem"), "https://127.0.0.1:" + std::to_string(port) + "/redirect");
  if (result.starts_with("skip: ")) GTEST_SKIP() << "no namespace of its own: " << result;
  // The redirect itself is the answer: it came over TLS with the test's
  // certificate trusted, and it was not followed.
  EXPECT_EQ(result, "status 302");
  EXPECT_TRUE(plain.served(1, 500ms).empty()) << "the plain http server was asked";
}

}  // namespace
