#include <gtest/gtest.h>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/net/http_session.h"

namespace {

// An HTTPS server on 127.0.0.1 whose certificate is signed by nobody we trust.
class SelfSignedServer {
 public:
  // The certificate names itself as its issuer, so no trust store vouches for it; version value 2
  // is X.509 v3, since the field counts from zero.
  SelfSignedServer() {
    key_.reset(EVP_EC_gen("P-256"));
    cert_.reset(X509_new());
    X509_set_version(cert_.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_.get()), 0);
    // Valid from the current time for 3600 seconds.
    X509_gmtime_adj(X509_getm_notAfter(cert_.get()), 3600);
    X509_NAME* name = X509_get_subject_name(cert_.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert_.get(), name);
    X509_set_pubkey(cert_.get(), key_.get());
    X509_sign(cert_.get(), key_.get(), EVP_sha256());

    server_ = std::make_unique<httplib::SSLServer>(cert_.get(), key_.get());
    server_->Post(".*", [this](const httplib::Request&, httplib::Response& response) {
      ++requests;
      response.set_content("secret answer", "text/plain");
    });
    // bind_to_any_port picks a free port before listening starts, so url() is correct even before
    // the thread runs.
    port_ = server_->bind_to_any_port("127.0.0.1");
    listener_ = std::thread([this] {
      server_->listen_after_bind();
      exited_ = true;
    });
    // Spins until the server is running or listen has already returned, so the test neither races
    // the start nor hangs if listening failed.
    while (!server_->is_running() && !exited_) {
      std::this_thread::yield();
    }
  }

  // stop() makes listen_after_bind return, which lets the join finish.
  ~SelfSignedServer() {
    server_->stop();
    listener_.join();
  }

  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/check"; }
  bool valid() const { return port_ > 0 && server_->is_valid(); }

  std::atomic<int> requests = 0;

 private:
  struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
  };
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
  std::unique_ptr<X509, CertFree> cert_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread listener_;
  std::atomic<bool> exited_ = false;
  int port_ = 0;
};

TEST(HTTPSession, RefusesAServerWhoseCertificateIsNotTrusted) {
  SelfSignedServer server;
  ASSERT_TRUE(server.valid());
  vek::network::Request request;
  request.setRequestUrl(server.url());
  request.setHTTPMethod("POST");
  request.setHTTPBody("{}");
  request.setContentType("application/json");
  request.setTimeoutInterval(10);
  request.setHTTPHeader("X-ACCESS-TOKEN", "must-not-leak");

  const vek::network::Response response = vek::network::HTTPSession::defaultSession()->sendRequest(request);
  EXPECT_FALSE(response.success());
  EXPECT_TRUE(response.body().empty());
  EXPECT_EQ(response.statusCode(), 0);
  EXPECT_FALSE(response.errorText().empty());
  // Zero handled requests shows that the token header never reached the server.
  EXPECT_EQ(server.requests, 0);
}

}  // namespace
