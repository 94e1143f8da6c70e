#pragma once
// The HTTP client: form POSTs and GETs on libcurl's multi interface, advanced by Poll() once per frame on
// the main thread. No thread of its own ever touches game state: a request only changes when Poll
// runs, and a routine waits for it with `co_await Completion(request)`.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace voltrix {

/// A form field of a POST: name and value, both sent URL-encoded.
using FormField = std::pair<std::string, std::string>;

/// What a finished request gives back. Exactly one of the three outcomes holds once it is done:
/// a reply with a 2xx/3xx status, an HTTP error (a reply with status 400 or above), or a network
/// error (no reply: refused, unreachable, timed out, too large, cancelled).
struct HttpReply {
  bool isNetworkError = false;
  bool isHttpError = false;
  /// The reply's status (0 when there was no reply).
  long status = 0;
  /// A sentence saying what went wrong (empty on success).
  std::string error;
  /// The reply body as text (empty on a network error).
  std::string text;
};

/// One request under way or finished. Shared by the client and whoever waits for it.
class HttpRequest {
 public:
  /// True once the request has finished, failed or been cancelled.
  bool Done() const { return done; }
  /// The outcome; meaningful once Done().
  const HttpReply& Reply() const { return reply; }
  /// Seconds from the start to the end of the request (0 while it runs).
  double Seconds() const { return seconds; }

 private:
  friend class HttpClient;
  bool done = false;
  HttpReply reply;
  double seconds = 0;
};

/// Limits of one request.
struct HttpOptions {
  /// Whole-request limit in seconds of real time, connection included.
  double timeoutSeconds = 10;
  /// Connection limit in seconds.
  double connectTimeoutSeconds = 5;
  /// Longest reply body accepted; a longer one ends the request as a network error.
  std::size_t maxReplyBytes = 1 << 20;
};

/// Form POSTs driven by Poll(). One per engine thread; requests of owners that are gone are
/// cancelled at the next Poll, so nothing ever completes into a destroyed component.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Starts a POST of `fields` (application/x-www-form-urlencoded) to `url` (http or https only).
  /// `owner`, when given, ties the request to a component: once the component is destroyed the
  /// request is cancelled. The request is done at the earliest in the next Poll.
  std::shared_ptr<HttpRequest> PostForm(const std::string& url, const std::vector<FormField>& fields,
                                        Handle<Component> owner = {}, HttpOptions options = {});
  /// Starts a GET of `url` (http or https only; any query already escaped), tied to `owner` as
  /// PostForm's requests are.
  std::shared_ptr<HttpRequest> Get(const std::string& url, Handle<Component> owner = {}, HttpOptions options = {});
  /// Advances every request without blocking and completes those that have finished.
  void Poll();
  /// Ends a request now as a cancelled network error (no effect once it is done).
  void Cancel(const std::shared_ptr<HttpRequest>& request);
  /// Cancels every request under way.
  void CancelAll();
  /// Requests not yet done.
  std::size_t Pending() const;

  /// The client installed for this thread (null when none is).
  static HttpClient* Installed();
  /// Installs `client` for this thread (null removes it); the caller keeps ownership.
  static void Install(HttpClient* client);

  /// One request's transfer state (opaque outside the client).
  struct Transfer;

 private:
  std::shared_ptr<HttpRequest> Begin(const std::string& url, bool post, std::string body, Handle<Component> owner,
                                     const HttpOptions& options);
  void Finish(Transfer& transfer, int curlCode);
  void Remove(std::size_t index);
  void* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
};

/// Awaitable for a routine: resumes in the first frame after the request is done.
inline detail::WaitAwaiter Completion(std::shared_ptr<HttpRequest> request) {
  return WaitUntil([request] { return request->Done(); });
}

/// Calls Poll() of the installed client once per frame (put one in the persistent scene).
class HttpPump : public Component {
 public:
  VOLTRIX_COMPONENT(HttpPump)
  void Update() override;
};

/// The form body `fields` become: name=value pairs joined by '&', each part percent-encoded
/// (letters, digits and "-._~" stay; a space becomes %20).
std::string EncodeForm(const std::vector<FormField>& fields);

}  // namespace voltrix
