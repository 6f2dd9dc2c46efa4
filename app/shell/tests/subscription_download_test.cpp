// The subscription download through libcurl against a TLS server of the test's own on 127.0.0.1,
// whose self-signed certificate is made at run time and trusted through a CA file.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "platform/defaults_fake.h"
#include "platform/fatal_error_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/tests/loopback_listener.h"
#include "settings/settings.h"
#include "shell/lists.h"
#include "shell/user_dictionary.h"
#include "test_support.h"
#include "unique_fd.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::TempFolder;
using gareum::test::write_file;

// A key and a self-signed certificate for 127.0.0.1, as PEM texts.
struct Identity {
  // Only the certificate becomes PEM text, for the client's CA file; the server takes the key and
  // the X509 object straight from memory.
  std::string certificate;
  EVP_PKEY* key = nullptr;
  X509* x509 = nullptr;

  Identity() {
    key = EVP_EC_gen("P-256");
    x509 = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows the
    // extensions added below.
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Both offsets are seconds from now: valid since an hour ago and for the next 24 hours, so the
    // certificate is already in force at the first handshake.
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 86'400);
    X509_set_pubkey(x509, key);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // The same name as subject and issuer makes the certificate self-issued. The call copies the
    // name, so the CN entry has to be in place first.
    X509_set_issuer_name(x509, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is its own issuer and subject here. The "hash" key identifier is computed
    // from the subject's public key, so the key must be set before this.
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    // The client connects to an IP address, which is matched against the IP entry of the
    // alternative name. CA:TRUE and keyCertSign let the certificate stand as its own issuer in the
    // CA file.
    const std::pair<int, const char*> extensions[] = {
        {NID_subject_alt_name, "IP:127.0.0.1"},
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
        {NID_subject_key_identifier, "hash"},
    };
    for (const auto& [nid, value] : extensions) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      // X509_add_ext stores a copy, at the end for -1, so the local extension is still ours to
      // free in each round.
      X509_add_ext(x509, extension, -1);
      X509_EXTENSION_free(extension);
    }
    // The signature covers every field and extension set above, so signing comes last; a later
    // change would make it invalid.
    X509_sign(x509, key, EVP_sha256());
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x509);
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so the text has to be copied out before BIO_free.
    long size = BIO_get_mem_data(bio, &data);
    certificate.assign(data, static_cast<std::size_t>(size));
    BIO_free(bio);
  }
  ~Identity() {
    X509_free(x509);
    EVP_PKEY_free(key);
  }
  // A copy would hold the same raw pointers and free them a second time.
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
};

// One TLS connection at a time: reads a request head and lets `respond` write the reply.
class TlsServer {
 public:
  using Respond = std::function<std::string(const std::string& path, int port)>;

  TlsServer(const Identity& identity, Respond respond) : respond_(std::move(respond)) {
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context_, identity.x509);
    SSL_CTX_use_PrivateKey(context_, identity.key);
    EXPECT_NE(listener_.port(), 0);
    // The thread starts last, once the context has its certificate and key and the listener
    // exists, because serve() uses all of them at once.
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsServer() {
    // Stopping the listener makes accept() return an invalid descriptor, which ends serve(). The
    // context may go only after the join, since the thread still creates SSL objects from it.
    listener_.stop();
    thread_.join();
    SSL_CTX_free(context_);
  }

  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(listener_.port()) + std::string(path);
  }

 private:
  void serve() {
    while (true) {
      UniqueFd connection = listener_.accept();
      if (!connection.valid())
        return;
      timeval limit{10, 0};  // a client that stalls cannot hold the server
      ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      SSL* ssl = SSL_new(context_);
      SSL_set_fd(ssl, connection.get());
      // A failed handshake, as with a client that refuses the certificate, skips straight to the
      // clean-up, and the loop takes the next connection.
      if (SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        // The head may arrive in pieces, so the text is gathered until the blank line that ends
        // it. A closed or timed-out connection leaves the loop with whatever has come.
        while (request.find("\r\n\r\n") == std::string::npos) {
          int count = SSL_read(ssl, buffer, sizeof buffer);
          if (count <= 0)
            break;
          request.append(buffer, static_cast<std::size_t>(count));
        }
        std::size_t space = request.find(' ');
        if (space != std::string::npos) {
          // For "GET /good HTTP/1.1" the spaces are at 3 and 9, so this takes 9 - 3 - 1 = 5
          // characters from 4: "/good".
          std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
          std::string reply = respond_(path, listener_.port());
          // The client hangs up once a body passes its cap; the rest is dropped.
          for (std::size_t sent = 0; sent < reply.size();) {
            // Each call offers at most 65536 bytes, so the 4 MiB reply takes more than 64 rounds
            // and the client can break off in between.
            int count = SSL_write(ssl, reply.data() + sent,
                                  static_cast<int>(std::min<std::size_t>(reply.size() - sent, 1 << 16)));
            if (count <= 0)
              break;
            sent += static_cast<std::size_t>(count);
          }
          SSL_shutdown(ssl);
        }
      }
      SSL_free(ssl);
      // OpenSSL keeps its error queue per thread; uncleared, the entries of a failed connection
      // would still be there for the next one.
      ERR_clear_error();
    }
  }

  Respond respond_;
  gareum::test::LoopbackListener listener_;
  SSL_CTX* context_ = nullptr;
  std::thread thread_;
};

// Each line in `headers` must bring its own CRLF; the CRLF added after them is the blank line
// before the body. Empty `headers` still give a complete head.
std::string reply(std::string_view status, std::string_view headers, std::string_view body) {
  return "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\n" + std::string(headers) + "\r\n" +
         std::string(body);
}

TEST(SubscriptionDownload, OverTlsTheCapAndTheHttpsOnlyRedirectHold) {
  ::signal(SIGPIPE, SIG_IGN);  // the server writes on after the client hung up
  ::setenv("no_proxy", "*", 1);
  ::setenv("NO_PROXY", "*", 1);
  platform::FakeFatalErrorReport fatal;
  platform::FakeMainQueue queue({.workers = platform::FakeMainQueue::Workers::threads});
  auto store = std::make_shared<platform::FakeDefaults>();
  auto replaced = Settings::replaceDefaults(store);
  TempFolder home("gareum-tls");
  Identity identity;
  write_file(home / "trusted.pem", identity.certificate);
  TlsServer server(identity, [](const std::string& path, int port) {
    if (path == "/good")
      return reply("200 OK", "Content-Length: 12\r\n", "keep\tGareum\n");
    if (path == "/big")  // no length given: only the cap while receiving stops it
      return reply("200 OK", "", std::string(4u << 20, 'a'));
    if (path == "/to-http")
      return reply("302 Found",
                   "Location: http://127.0.0.1:" + std::to_string(port) + "/good\r\nContent-Length: 0\r\n",
                   "");
    return reply("404 Not Found", "Content-Length: 0\r\n", "");
  });

  Engine engine(home.path().string(), (home / "Gareum" / "words.json").string());
  Lists lists(home / "Gareum", platform::Logger("org.gareum.inputmethod.Gareum", "shell"));
  auto run = [&](std::string_view path, std::optional<std::string> caFile) {
    // Each run has its own dictionary, and so its own CA file. The completion writes to the local
    // `status`, so the queue must run until it has come. After a time-out the empty text fails the
    // caller's comparison.
    UserDictionary dictionary(lists, [&]() -> EngineProtocol& { return engine; }, {"1.0", caFile});
    Settings::setDictionaryURL(server.url(path));
    std::optional<std::string> status;
    dictionary.fetch([&](const std::string& text) { status = text; });
    EXPECT_TRUE(queue.runUntil([&] { return status.has_value(); }, 120.0)) << path;
    return status.value_or("");
  };
  const std::string trusted = (home / "trusted.pem").string();

  // The body is 4 + 1 + 6 + 1 = 12 bytes, matching its Content-Length, and its single "keep" line
  // is the 1 in the third count.
  EXPECT_EQ(run("/good", trusted), "받았습니다: 교정 0 · 교정 안 함 0 · 안 바꿀 단어 1 · 바꿀 단어 0");
  EXPECT_EQ(run("/big", trusted), "1MB 이하의 UTF-8 글만 받습니다");
  const std::string redirected = run("/to-http", trusted);
  // rfind from position 0 can match only at the start, so this is a prefix test: the rest of the
  // message is left open.
  EXPECT_EQ(redirected.rfind("받지 못했습니다: ", 0), 0u) << redirected;
  // A client that did not follow redirects at all would report HTTP 302. Any other failure shows
  // that the refusal came from the redirect's target.
  EXPECT_NE(redirected, "받지 못했습니다: HTTP 302");
  // Without the test's certificate the server is not trusted.
  EXPECT_EQ(run("/good", std::nullopt).rfind("받지 못했습니다: ", 0), 0u);
  EXPECT_EQ(run("/missing", trusted), "받지 못했습니다: HTTP 404");

  Settings::replaceDefaults(replaced);
}

}  // namespace
}  // namespace gareum::app
