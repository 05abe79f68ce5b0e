/*
 * Drives HTTPSession::defaultSession() against local test servers to fix its behaviour: the exact
 * bytes it writes, what counts as success, which requests it refuses before connecting, and how
 * redirects, time-outs, the answer-size cap, cancellation and concurrent sends end. RawListener
 * captures the raw request bytes or streams a body that announces no length. FakeService answers
 * scripted paths, counts and records requests, and can hold answers until released, so a test can
 * watch exchanges while they are in flight. The cancellation switch is set on the class, not on
 * one session, so the test that turns it on turns it off again before its last send.
 */
#include "platform/net/http_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/net/raw_listener.h"
#include "tests/service/fake_service.h"

namespace {

using service_test::ClosedPort;
using service_test::FakeService;
using service_test::ScriptedAnswer;
using vek::network::HTTPSession;
using vek::network::Request;
using vek::network::Response;

// Builds the baseline request every test starts from: a JSON POST with a 10-second time-out. Tests
// then change one part of it, so any difference in outcome comes from that part.
Request post(const std::string& url, std::string body = "{}") {
  Request request;
  request.setRequestUrl(url);
  request.setHTTPMethod("POST");
  request.setHTTPBody(std::move(body));
  request.setContentType("application/json");
  request.setTimeoutInterval(10);
  return request;
}

// Every test goes through the one default session, so state set on the class, such as the
// cancellation switch, reaches all of them.
Response send(const Request& request) { return HTTPSession::defaultSession()->sendRequest(request); }

TEST(HTTPSession, SendsMethodBodyContentTypeAndHeadersInTheOrderSet) {
  net_test::RawListener listener;
  Request request = post(listener.url("/v1/check"), R"({"a": 1})");
  request.setHTTPHeader("X-First", "one");
  request.setHTTPHeader("X-Empty", "");
  request.setHTTPHeader("X-Last", "three");
  request.setHTTPHeader("x-first", "again");  // replaces in place, keeps its position

  const Response response = send(request);
  ASSERT_TRUE(response.success()) << response.errorText();
  EXPECT_EQ(response.body(), "ok");

  // received() joins the listener's thread, so the whole request has arrived before its bytes are
  // searched.
  const std::string wire = listener.received();
  // rfind at position 0 only matches at the very start, so this checks that the request line is
  // the first line on the wire.
  EXPECT_EQ(wire.rfind("POST /v1/check HTTP/1.1\r\n", 0), 0U) << wire;
  const size_t contentType = wire.find("\r\nContent-Type: application/json\r\n");
  const size_t first = wire.find("\r\nX-First: again\r\n");
  // An empty value goes out as the name and the colon with nothing after them, not even a blank.
  const size_t empty = wire.find("\r\nX-Empty:\r\n");
  const size_t last = wire.find("\r\nX-Last: three\r\n");
  ASSERT_NE(contentType, std::string::npos) << wire;
  ASSERT_NE(first, std::string::npos) << wire;
  ASSERT_NE(empty, std::string::npos) << wire;
  ASSERT_NE(last, std::string::npos) << wire;
  // Content-Type comes before the custom headers, which keep the order of their first setting even
  // though X-First was set again last.
  EXPECT_LT(contentType, first);
  EXPECT_LT(first, empty);
  EXPECT_LT(empty, last);
  // The replaced value must be gone entirely, not sent as a second header line.
  EXPECT_EQ(wire.find("one"), std::string::npos);
  // No Expect header may appear, so the body follows the head directly.
  EXPECT_EQ(wire.find("Expect:"), std::string::npos);
  // The body ends the wire bytes exactly as given; {"a": 1} is 8 characters long, hence the last
  // 8.
  EXPECT_EQ(wire.substr(wire.size() - 8), R"({"a": 1})");
}

TEST(HTTPSession, SuccessMeansA2xxStatusAndTheBodyIsKeptEitherWay) {
  struct Case {
    int status;
    std::string body;
    bool success;
  };
  // 204 with an empty body shows that success needs no content; 404 and 500 show that the body is
  // still returned when success is false.
  const std::vector<Case> cases = {
      {200, R"({"code":"SUCCESS"})", true}, {201, "made", true}, {204, "", true}, {404, "missing", false},
      {500, R"({"code":"ERR"})", false},
  };
  FakeService service;
  for (const Case& c : cases) {
    // Each status gets its own path, so one FakeService serves every case in turn.
    service.setAnswer("/s" + std::to_string(c.status), ScriptedAnswer::json(c.body, c.status));
    const Response response = send(post(service.url("/s" + std::to_string(c.status))));
    EXPECT_EQ(response.success(), c.success) << c.status;
    EXPECT_EQ(response.statusCode(), c.status);
    EXPECT_EQ(response.body(), c.body) << c.status;
  }
}

TEST(HTTPSession, RefusesUnsafeRequestsWithoutSendingThem) {
  FakeService service;
  struct Case {
    std::string what;
    Request request;
  };
  // Each case starts from a valid post and changes exactly one thing, so a refusal can only come
  // from that change.
  std::vector<Case> cases;
  auto add = [&](std::string what, auto change) {
    Request request = post(service.url("/x"));
    change(request);
    cases.push_back({std::move(what), std::move(request)});
  };
  // CR, LF, each alone, and NUL are all refused in header values, since any of them could end the
  // header line early.
  add("CR LF in a header value", [](Request& r) { r.setHTTPHeader("X-KELDO-KEY", "k\r\nX-Evil: 1"); });
  add("LF alone in a header value", [](Request& r) { r.setHTTPHeader("X-KELDO-KEY", "k\nX-Evil: 1"); });
  add("CR alone in a header value", [](Request& r) { r.setHTTPHeader("X-KELDO-KEY", "k\rX"); });
  // The explicit length 3 keeps the embedded NUL; a plain C string would stop at it.
  add("NUL in a header value", [](Request& r) { r.setHTTPHeader("X-KELDO-KEY", std::string("k\0x", 3)); });
  add("colon in a header name", [](Request& r) { r.setHTTPHeader("X-A: b", "c"); });
  add("empty header name", [](Request& r) { r.setHTTPHeader("", "c"); });
  add("line break in the content type", [](Request& r) { r.setContentType("text/plain\r\nX-Evil: 1"); });
  add("method with a blank", [](Request& r) { r.setHTTPMethod("PO ST"); });
  add("ftp scheme", [](Request& r) { r.setRequestUrl("ftp://127.0.0.1/x"); });
  add("file scheme", [](Request& r) { r.setRequestUrl("file:///etc/passwd"); });
  add("no scheme", [](Request& r) { r.setRequestUrl("127.0.0.1/x"); });
  add("empty URL", [](Request& r) { r.setRequestUrl(""); });
  // The rest of the URL comes from service.url and is valid, so only the line break can cause the
  // refusal.
  add("line break in the URL", [&](Request& r) { r.setRequestUrl(service.url("/x\r\nX-Evil: 1")); });

  for (const Case& c : cases) {
    const Response response = send(c.request);
    EXPECT_FALSE(response.success()) << c.what;
    EXPECT_FALSE(response.errorText().empty()) << c.what;
  }
  // No request at the service shows that every refusal happened before connecting, not after
  // sending.
  EXPECT_EQ(service.requestCount(), 0U);
}

TEST(HTTPSession, FollowsRedirectsOnlyWithinTheSameOrigin) {
  FakeService service;
  // The port is needed to spell absolute redirect targets that point at this same service.
  const std::string port = std::to_string(service.port());
  service.setAnswer("/to", ScriptedAnswer::json("arrived"));
  service.setAnswer("/same", ScriptedAnswer::redirect("/to", 307));
  // Same host and port under https is another scheme, hence another origin, so the redirect is
  // refused.
  service.setAnswer("/https", ScriptedAnswer::redirect("https://127.0.0.1:" + port + "/to"));
  service.setAnswer("/ftp", ScriptedAnswer::redirect("ftp://127.0.0.1/to"));
  // The same server under another name is another origin: the credentials must not follow.
  service.setAnswer("/otherhost", ScriptedAnswer::redirect("http://localhost:" + port + "/to"));
  // A redirect to itself never ends on its own; the client has to stop after a bounded number of
  // hops.
  service.setAnswer("/loop", ScriptedAnswer::redirect("/loop", 307));

  Request withKey = post(service.url("/same"));
  withKey.setHTTPHeader("X-KELDO-KEY", "secret");
  const Response followed = send(withKey);
  EXPECT_TRUE(followed.success()) << followed.errorText();
  EXPECT_EQ(followed.body(), "arrived");
  // Two requests: the original one and the one the redirect led to.
  ASSERT_EQ(service.requestCount(), 2U);
  // A 307 keeps the method, so the redirected request is still a POST.
  EXPECT_EQ(service.requests()[1].method, "POST");

  for (const char* path : {"/https", "/ftp", "/otherhost"}) {
    const Response refused = send(post(service.url(path)));
    EXPECT_FALSE(refused.success()) << path;
    EXPECT_FALSE(refused.errorText().empty()) << path;
  }
  // Each refused redirect still cost one request to fetch the redirect itself: 2 + 3 = 5, and none
  // was followed.
  EXPECT_EQ(service.requestCount(), 5U);

  EXPECT_FALSE(send(post(service.url("/loop"))).success());
  // The loop adds 11 requests, the first one plus 10 followed redirects, before the client gives
  // up.
  EXPECT_EQ(service.requestCount(), 5U + 11U);
}

// Lower-cases its own copy (hence the by-value parameter) so either wording matches in any letter
// case.
bool namesATimeOut(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("timed out") != std::string::npos || text.find("timeout") != std::string::npos;
}

TEST(HTTPSession, AnExchangeThatOutlastsItsTimeOutFails) {
  FakeService service;
  // The service holds its answer until it stops, so only the client's time-out can end the exchange.
  service.setDefaultAnswer(ScriptedAnswer::held());
  Request request = post(service.url("/slow"));
  // 100 ms keeps the test short; the held answer would otherwise wait until the service stops.
  request.setTimeoutIntervalMilliseconds(100);
  const Response response = send(request);
  EXPECT_FALSE(response.success());
  // Status 0 and an empty body mark a failure that has no HTTP answer at all.
  EXPECT_EQ(response.statusCode(), 0);
  EXPECT_TRUE(response.body().empty());
  EXPECT_TRUE(namesATimeOut(response.errorText())) << response.errorText();
  // Whether the service has read the request by the time the client gives up depends on how
  // busy the machine is, so only "never sent twice" holds everywhere.
  EXPECT_LE(service.requestCount(), 1U);
}

// An answer is held in memory whole, so its size has a cap: past it the exchange fails (the
// service client then reports a network failure) and the rest is not read.
TEST(HTTPSession, AnAnswerPastTheCapFailsWithoutReadingTheRest) {
  // Both sides of the boundary are checked: exactly kCap bytes succeed, kCap + 1 bytes fail.
  constexpr size_t kCap = HTTPSession::kMaxAnswerBytes;
  FakeService service;
  service.setAnswer("/cap", ScriptedAnswer::text(std::string(kCap, 'a')));
  service.setAnswer("/past", ScriptedAnswer::text(std::string(kCap + 1, 'a')));
  const Response atCap = send(post(service.url("/cap")));
  EXPECT_TRUE(atCap.success()) << atCap.errorText();
  EXPECT_EQ(atCap.body().size(), kCap);
  // Announced past the cap, then sent without announcing its length.
  const Response past = send(post(service.url("/past")));
  // This listener streams 4 × kCap bytes with no Content-Length, so only the client's own count of
  // bytes can stop it.
  net_test::RawListener stream(4 * kCap);
  const Response streamed = send(post(stream.url("/stream")));
  for (const Response* response : {&past, &streamed}) {
    EXPECT_FALSE(response->success());
    EXPECT_TRUE(response->body().empty());
    EXPECT_EQ(response->errorText(), "the answer is larger than 16 MB");
  }
  // What the socket buffers held when the client hung up comes on top of the cap, no more.
  EXPECT_LT(stream.streamedBytes(), kCap + kCap / 2);
}

// A host that shuts down does not wait for a slow service: every exchange ends at once, the
// running ones within a second, and none starts until the switch is off again.
TEST(HTTPSession, CancelledExchangesEndAtOnce) {
  FakeService service;
  service.setDefaultAnswer(ScriptedAnswer::held());
  // The exchange runs on its own thread, so the test can cancel it while it blocks on the held
  // answer.
  auto running = std::async(std::launch::async, [&] { return send(post(service.url("/held"))); });
  // The switch is set only once the service has the request, so an exchange already running is
  // tested, not just new ones.
  ASSERT_TRUE(service.waitForInFlight(1));
  HTTPSession::setExchangesCancelled(true);
  const Response cancelled = running.get();
  // Sent while the switch is on, it is refused without reaching the service, which keeps the count
  // at 1.
  const Response refused = send(post(service.url("/new")));
  // Switched off before the checks, so a failing check cannot leave the class-wide switch on for
  // later tests.
  HTTPSession::setExchangesCancelled(false);
  for (const Response* response : {&cancelled, &refused}) {
    EXPECT_FALSE(response->success());
    EXPECT_EQ(response->errorText(), "cancelled");
  }
  EXPECT_EQ(service.requestCount(), 1u);
  // With the switch off and a normal answer set, a new exchange has to succeed again.
  service.setDefaultAnswer(ScriptedAnswer::json("{}"));
  EXPECT_TRUE(send(post(service.url("/after"))).success());
}

// An exchange waits on the far end as an outside wait, so that a host may let it go on by itself
// (an upload nobody waits for) while the rest of its work runs to its end.
TEST(HTTPSession, AnExchangeWaitsOnTheOutside) {
  FakeService service;
  service.setDefaultAnswer(ScriptedAnswer::held());
  std::atomic<bool> ended{false};
  fnd::DispatchQueue::global()->async([&] {
    static_cast<void>(send(post(service.url("/held"))));
    ended = true;
  });
  ASSERT_TRUE(service.waitForInFlight(1));
  // The run loop reports quiet while the exchange is still blocked on the service, so that wait
  // does not keep the loop busy.
  EXPECT_TRUE(fnd::RunLoop::main().runUntilQuiet(60, [] { return true; }));
  // Confirms that the exchange really was still waiting when the loop went quiet.
  EXPECT_FALSE(ended.load());
  service.releaseHeldAnswers();
  // After the release the loop runs again until the queued block has finished.
  EXPECT_TRUE(fnd::RunLoop::main().runUntilQuiet());
  EXPECT_TRUE(ended.load());
}

TEST(HTTPSession, ARefusedConnectionFails) {
  // ClosedPort gives a URL nobody listens on, so the connect itself fails and no status or body
  // can exist.
  ClosedPort closed;
  const Response response = send(post(closed.url("/x")));
  EXPECT_FALSE(response.success());
  EXPECT_EQ(response.statusCode(), 0);
  EXPECT_TRUE(response.body().empty());
}

TEST(HTTPSession, SeveralThreadsSendAtOnceAndLargeBodiesArriveWhole) {
  FakeService service;
  // Answers are held, so all eight requests have to be in flight together before any one ends.
  service.setDefaultAnswer(ScriptedAnswer::held("done"));
  constexpr int kThreads = 8;
  std::vector<std::string> bodies;
  for (int i = 0; i < kThreads; ++i) {
    // Body i is (i + 1) MiB of the letter 'a' + i, so its size alone tells which thread sent it.
    bodies.push_back(std::string(static_cast<size_t>(i + 1) * 1024 * 1024, static_cast<char>('a' + i)));
  }
  std::vector<std::future<Response>> answers;
  for (int i = 0; i < kThreads; ++i) {
    answers.push_back(std::async(std::launch::async, [&, i] { return send(post(service.url("/p"), bodies[i])); }));
  }
  // All of them are with the service at the same time before any is answered.
  ASSERT_TRUE(service.waitForInFlight(kThreads));
  service.releaseHeldAnswers();
  for (auto& answer : answers) {
    const Response response = answer.get();
    EXPECT_TRUE(response.success()) << response.errorText();
    EXPECT_EQ(response.body(), "done");
  }
  std::vector<size_t> received;
  for (const auto& request : service.requests()) {
    received.push_back(request.body.size());
    // Size over 1 MiB, minus 1, gives back the index: a 3 MiB body came from thread 2 and must be
    // all 'c'.
    EXPECT_EQ(request.body, bodies[request.body.size() / (1024 * 1024) - 1]);
  }
  // All eight bodies arrived, each whole and unmixed.
  EXPECT_EQ(received.size(), static_cast<size_t>(kThreads));
}

// A zero or negative time-out falls back to kDefaultTimeout, so a request never ends up without a
// limit.
TEST(Request, TimeOutIsAlwaysBounded) {
  Request request;
  EXPECT_EQ(request.timeoutInterval(), Request::kDefaultTimeout);
  request.setTimeoutInterval(30);
  EXPECT_EQ(request.timeoutInterval(), std::chrono::seconds(30));
  request.setTimeoutInterval(0);
  EXPECT_EQ(request.timeoutInterval(), Request::kDefaultTimeout);
  request.setTimeoutIntervalMilliseconds(-5);
  EXPECT_EQ(request.timeoutInterval(), Request::kDefaultTimeout);
}

}  // namespace
