/*
 * Runs HTTP requests in the background of a caller's loop on libcurl's multi interface. PostForm
 * and Get both go through Begin, which queues a transfer and returns a shared HttpRequest at once.
 * Poll drives the network: it drops requests whose owner is gone, advances the others, and for
 * each finished one lets Finish fill in the reply and Remove free the curl handle. Callers watch
 * `done` on their request, which does not progress unless Poll keeps being called. HttpPump does
 * that for the client installed on its thread.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <cassert>
#include <mutex>

#include "platform/util/log.h"

namespace voltrix {

namespace {

// Each thread has its own pointer, so a client installed on one thread is not seen by Installed on
// another.
thread_local HttpClient* installedClient = nullptr;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string& out, const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  // Bytes are taken as unsigned so that c >> 4 stays within 0..15 for values above 127. '&' is
  // 0x26 and becomes %26; a space becomes %20, not '+'.
  for (unsigned char c : text) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

// Rounds to the nearest millisecond, so 0.25 s gives 250. Zero and negative values give 0, which
// curl reads as no overall time limit, or as its default limit when connecting.
long Millis(double seconds) { return seconds <= 0 ? 0 : static_cast<long>(seconds * 1000.0 + 0.5); }

}  // namespace

// Fields keep their order and duplicates: {a, 1}, {b c, x&y} becomes a=1&b%20c=x%26y. Names and
// values are encoded separately, so the only bare '&' and '=' are separators.
std::string EncodeForm(const std::vector<FormField>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    AppendEncoded(body, name);
    body += '=';
    AppendEncoded(body, value);
  }
  return body;
}

// Everything curl points into while a request runs. It must stay at one address until its easy
// handle is cleaned up, which is why it is held by unique_ptr. It does not free `easy` itself;
// Remove does.
struct HttpClient::Transfer {
  CURL* easy = nullptr;
  std::shared_ptr<HttpRequest> request;
  Handle<Component> owner;
  bool owned = false;
  std::string body;
  std::string received;
  std::size_t maxReplyBytes = 0;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::chrono::steady_clock::time_point started;
};

namespace {

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<HttpClient::Transfer*>(user);
  const std::size_t bytes = size * count;
  // Checked before appending, so `received` never exceeds the limit, and a reply of exactly
  // maxReplyBytes still passes.
  if (transfer->received.size() + bytes > transfer->maxReplyBytes) {
    transfer->tooLarge = true;
    return 0;  // curl ends the transfer with a write error
  }
  transfer->received.append(data, bytes);
  return bytes;
}

}  // namespace

HttpClient::HttpClient() {
  GlobalInit();
  multi = curl_multi_init();
  // The client stays usable with a null `multi`: Begin returns requests that have already failed
  // and Poll does nothing.
  if (!multi) Log::Error("HTTP client could not be created: online play is off");
}

HttpClient::~HttpClient() {
  // Easy handles must leave the multi handle before it is cleaned up. This also marks requests
  // still in flight as done, so nobody holding one waits forever.
  CancelAll();
  if (installedClient == this) installedClient = nullptr;
  if (multi) curl_multi_cleanup(static_cast<CURLM*>(multi));
}

HttpClient* HttpClient::Installed() { return installedClient; }
void HttpClient::Install(HttpClient* client) { installedClient = client; }

std::shared_ptr<HttpRequest> HttpClient::PostForm(const std::string& url,
                                                  const std::vector<FormField>& fields,
                                                  Handle<Component> owner, HttpOptions options) {
  return Begin(url, true, EncodeForm(fields), owner, options);
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, Handle<Component> owner, HttpOptions options) {
  return Begin(url, false, {}, owner, options);
}

std::shared_ptr<HttpRequest> HttpClient::Begin(const std::string& url, bool post, std::string body,
                                               Handle<Component> owner, const HttpOptions& options) {
  auto request = std::make_shared<HttpRequest>();
  // Failures at the start come back as a finished request rather than null, so callers check
  // `done` and the reply in the same way for every outcome.
  auto failNow = [&](std::string why) {
    request->done = true;
    request->reply.isNetworkError = true;
    request->reply.error = std::move(why);
    return request;
  };
  if (!multi) return failNow("the HTTP client is not available");
  CURL* easy = curl_easy_init();
  if (!easy) return failNow("the HTTP client could not start a request");

  auto transfer = std::make_unique<Transfer>();
  transfer->easy = easy;
  transfer->request = request;
  transfer->owner = owner;
  // Get() returns null both for a request started without an owner and for an owner that has since
  // gone. Remembering which it was keeps Poll from cancelling ownerless requests.
  transfer->owned = owner.Get() != nullptr;
  transfer->body = std::move(body);
  transfer->maxReplyBytes = options.maxReplyBytes;
  transfer->started = std::chrono::steady_clock::now();

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Only plain web addresses: a setting or a reply must never make us open files or other schemes.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A redirect is therefore delivered as the final reply. Its 3xx status is below 400, so Finish
  // does not mark it as an HTTP error.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  if (post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // curl keeps this pointer instead of copying the data, so the body has to live in the
    // transfer, not in a local.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(transfer->body.size()));
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Receive);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Millis(options.timeoutSeconds));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Millis(options.connectTimeoutSeconds));
  // Keeps curl from using signals for timeouts, which matters in a program with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

  // Until the handle is queued and the transfer stored, nothing else will free `easy`, so this
  // path has to clean it up itself.
  if (curl_multi_add_handle(static_cast<CURLM*>(multi), easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    return failNow("the HTTP client could not queue a request");
  }
  transfers.push_back(std::move(transfer));
  return request;
}

// Must run before Remove, because the status is read from the live easy handle.
void HttpClient::Finish(Transfer& transfer, int curlCode) {
  HttpRequest& request = *transfer.request;
  HttpReply& reply = request.reply;
  request.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - transfer.started).count();
  const auto code = static_cast<CURLcode>(curlCode);
  if (code == CURLE_OK) {
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.text = std::move(transfer.received);
    // curl counts any completed exchange as success, so a 404 arrives here with CURLE_OK. The body
    // is kept beside the error, since servers often explain the failure there.
    if (reply.status >= 400) {
      reply.isHttpError = true;
      reply.error = "the server answered with HTTP status " + std::to_string(reply.status);
    }
  } else {
    reply.isNetworkError = true;
    // Tested first because curl itself reports only a write error when Receive refuses data.
    if (transfer.tooLarge) {
      reply.error = "the reply was larger than " + std::to_string(transfer.maxReplyBytes) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      reply.error = "the server did not answer in time";
    } else {
      // curl may leave the buffer empty, in which case the general text for the code is used.
      reply.error = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(code);
    }
  }
  request.done = true;
}

// Detaches the handle from the multi handle before freeing it. The erase destroys the transfer and
// shifts later ones down by one, so references and indices from before the call are no longer
// valid. The HttpRequest survives as long as a caller holds it.
void HttpClient::Remove(std::size_t index) {
  Transfer& transfer = *transfers[index];
  curl_multi_remove_handle(static_cast<CURLM*>(multi), transfer.easy);
  curl_easy_cleanup(transfer.easy);
  transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(index));
}

void HttpClient::Poll() {
  if (!multi) return;
  // Owners that are gone take their requests with them, before anything can complete.
  for (std::size_t i = transfers.size(); i-- > 0;) {
    // Walking from the end means a removal only shifts entries already visited, so none is
    // skipped.
    Transfer& transfer = *transfers[i];
    if (transfer.owned && !transfer.owner.Get()) {
      transfer.request->done = true;
      transfer.request->reply.isNetworkError = true;
      transfer.request->reply.error = "the request was cancelled";
      Remove(i);
    }
  }
  int running = 0;
  // Does whatever can be done without waiting and returns, so a slow server does not stall the
  // caller.
  curl_multi_perform(static_cast<CURLM*>(multi), &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    for (std::size_t i = 0; i < transfers.size(); ++i) {
      if (transfers[i]->easy != message->easy_handle) continue;
      // The result is read from `message` before Remove, since the message is no longer valid once
      // its handle leaves the multi handle.
      Finish(*transfers[i], message->data.result);
      Remove(i);
      break;
    }
  }
}

// Only requests still in flight are found; one that has already finished keeps its reply
// unchanged.
void HttpClient::Cancel(const std::shared_ptr<HttpRequest>& request) {
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    if (transfers[i]->request != request) continue;
    request->done = true;
    request->reply.isNetworkError = true;
    request->reply.error = "the request was cancelled";
    // CancelAll passes a reference to the pointer inside the transfer destroyed here, so `request`
    // must not be used after this call.
    Remove(i);
    return;
  }
}

void HttpClient::CancelAll() {
  while (!transfers.empty()) Cancel(transfers.back()->request);
}

// Counts transfers still in flight; a request that failed in Begin was never added.
std::size_t HttpClient::Pending() const { return transfers.size(); }

void HttpPump::Update() {
  if (HttpClient* client = HttpClient::Installed()) client->Poll();
}

}  // namespace voltrix
