#include "platform/net/http_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/detail/worker_pool.h"

namespace vek::network {

namespace {

// RFC 9110 token characters: what a method or a header name may be made of.
bool isToken(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  return std::ranges::all_of(text, [](unsigned char ch) {
    return std::isalnum(ch) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(ch)) != std::string_view::npos;
  });
}

// A value carrying CR or LF could end the header and start another; NUL would cut it short.
bool isSafeFieldValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<std::string> refusalReason(const Request& request) {
  if (!isToken(request.httpMethod())) {
    return "method is not a token";
  }
  if (!isSafeFieldValue(request.contentType())) {
    return "content type holds a line break or NUL";
  }
  if (!isSafeFieldValue(request.requestUrl())) {
    return "URL holds a line break or NUL";
  }
  for (const auto& [name, value] : request.headers()) {
    if (!isToken(name)) {
      return "header name is not a token";
    }
    if (!isSafeFieldValue(value)) {
      return "header value holds a line break or NUL";
    }
  }
  return std::nullopt;
}

// Lower-case scheme of an absolute URL, or nothing when the URL does not parse.
std::optional<std::string> schemeOf(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  char* scheme = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || scheme == nullptr) {
    return std::nullopt;
  }
  std::string result(scheme);
  curl_free(scheme);
  std::ranges::transform(result, result.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return result;
}

// scheme://host:port of an absolute URL (the port filled in from the scheme when absent), or
// nothing when the URL does not parse.
std::optional<std::string> originOf(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string origin;
  const std::tuple<CURLUPart, unsigned int, const char*> parts[] = {
      {CURLUPART_SCHEME, 0U, "://"}, {CURLUPART_HOST, 0U, ":"}, {CURLUPART_PORT, CURLU_DEFAULT_PORT, ""}};
  for (const auto& [part, flags, separator] : parts) {
    char* text = nullptr;
    if (curl_url_get(handle.get(), part, &text, flags) != CURLUE_OK || text == nullptr) {
      return std::nullopt;
    }
    origin += text;
    origin += separator;
    curl_free(text);
  }
  std::ranges::transform(origin, origin.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return origin;
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

constexpr int kMaxRedirects = 10;

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::atomic<bool> exchangesCancelled{false};

// The answer as it arrives, within its cap. Nothing may be thrown back through curl, so a
// failure to grow the buffer ends the transfer like an answer past the cap.
struct AnswerBuffer {
  std::string body;
  const char* refusal = nullptr;  // why the transfer was ended from here
};

static_assert(HTTPSession::kMaxAnswerBytes == 16 * 1024 * 1024, "the text below names the cap");
constexpr const char* kAnswerTooLarge = "the answer is larger than 16 MB";

size_t appendBody(char* data, size_t size, size_t count, void* target) noexcept {
  auto& answer = *static_cast<AnswerBuffer*>(target);
  const size_t bytes = size * count;
  if (bytes > HTTPSession::kMaxAnswerBytes - std::min(answer.body.size(), HTTPSession::kMaxAnswerBytes)) {
    answer.refusal = kAnswerTooLarge;
    return 0;  // curl ends the transfer with a write error
  }
  try {
    answer.body.append(data, bytes);
  } catch (...) {
    answer.refusal = "no memory for the answer";
    return 0;
  }
  return bytes;
}

int reportProgress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  if (!exchangesCancelled.load()) return 0;
  static_cast<AnswerBuffer*>(target)->refusal = "cancelled";
  return 1;  // curl ends the transfer
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

bool appendLine(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) {
    return false;
  }
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

bool appendHeader(HeaderList& list, const std::string& name, const std::string& value) {
  // "Name:" alone would tell curl to drop the header; "Name;" sends it with an empty value.
  return appendLine(list, value.empty() ? name + ";" : name + ": " + value);
}

Response failure(std::string reason) { return Response(false, 0, {}, std::move(reason)); }

}  // namespace

std::shared_ptr<HTTPSession> HTTPSession::defaultSession() {
  static const auto session = std::make_shared<HTTPSession>();
  return session;
}

HTTPSession::HTTPSession() { initialiseCurlOnce(); }

void HTTPSession::setExchangesCancelled(bool cancelled) { exchangesCancelled.store(cancelled); }

Response HTTPSession::sendRequest(const Request& request) const {
  if (exchangesCancelled.load()) {
    return failure("cancelled");
  }
  if (auto reason = refusalReason(request)) {
    return failure("request refused: " + *reason);
  }
  const auto scheme = schemeOf(request.requestUrl());
  if (!scheme || (*scheme != "http" && *scheme != "https")) {
    return failure("request refused: only http and https URLs are sent");
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    return failure("could not create a transfer");
  }
  CURL* handle = curl.get();

  HeaderList headers;
  bool headersBuilt = true;
  if (!request.contentType().empty()) {
    headersBuilt = appendHeader(headers, "Content-Type", request.contentType());
  }
  for (const auto& [name, value] : request.headers()) {
    headersBuilt = headersBuilt && appendHeader(headers, name, value);
  }
  // Large bodies would otherwise wait for a "100 Continue" that not every server sends.
  headersBuilt = headersBuilt && appendLine(headers, "Expect:");
  if (!headersBuilt) {
    return failure("could not build the headers");
  }

  AnswerBuffer answer;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const long timeoutMs = static_cast<long>(request.timeoutInterval().count());

  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here rather than by curl: the access token and key headers would
  // otherwise travel to whatever host a redirect names.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  // An answer that announces its length past the cap is refused before any of it is read.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &reportProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &answer);

  const std::string& method = request.httpMethod();
  const std::string& payload = request.httpBody();
  if (method == "GET" && payload.empty()) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, payload.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    if (method != "POST") {
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
  }

  std::string url = request.requestUrl();
  std::string& body = answer.body;
  for (int redirects = 0;; ++redirects) {
    body.clear();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    CURLcode result;
    {
      // Waiting for the far end: a host may let the exchange go on without waiting for it.
      const fnd::detail::OutsideWait outside;
      result = curl_easy_perform(handle);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (answer.refusal) {
      return Response(false, status, {}, answer.refusal);  // no part of a refused answer
    }
    if (result == CURLE_FILESIZE_EXCEEDED) {
      return Response(false, status, {}, kAnswerTooLarge);
    }
    if (result != CURLE_OK) {
      std::string reason = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
      return Response(false, status, std::move(body), std::move(reason));
    }
    char* location = nullptr;
    if (isRedirect(status) && curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr) {
      if (redirects == kMaxRedirects) {
        return Response(false, status, std::move(body), "too many redirects");
      }
      const auto target = originOf(location);
      if (!target || target != originOf(url)) {
        return Response(false, status, std::move(body), "redirect to another origin refused");
      }
      url = location;
      // As browsers do: 303, and 301/302 after a POST, continue as a GET without the body.
      if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      }
      continue;
    }
    const bool success = status >= 200 && status < 300;
    return Response(success, status, std::move(body),
                    success ? std::string() : "HTTP status " + std::to_string(status));
  }
}

}  // namespace vek::network
