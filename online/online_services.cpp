/*
 * Keeps one process-wide record of whether online play is off, starting or ready, and builds
 * service addresses from it. Each setter rewrites the state, reason and base address together, so
 * a reason exists only while off and an address only while ready. The address builders check the
 * state first and return an empty string unless it is ready. Nothing here locks, so calls must
 * stay on one thread.
 */
#include "online/online_services.h"

#include <utility>

#include "online/online_wire.h"

namespace voltrix {

namespace {

struct ServicesState {
  OnlineServices::State state = OnlineServices::State::Off;
  std::string offReason = "online play has not been set up";
  std::string baseUrl;
};

// Built on first use, so it does not depend on the initialisation order of other globals.
ServicesState& Shared() {
  static ServicesState state;
  return state;
}

void AppendQueryEscaped(std::string& out, std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  for (const char ch : text) {
    // Unsigned, because a negative char would give a negative index into the hex digits below.
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first, then low: a space (0x20) becomes "%20".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

}  // namespace

OnlineServices::State OnlineServices::Current() { return Shared().state; }

void OnlineServices::TurnOff(std::string reason) {
  ServicesState& s = Shared();
  s.state = State::Off;
  s.offReason = std::move(reason);
  s.baseUrl.clear();
}

void OnlineServices::SetStarting() {
  ServicesState& s = Shared();
  s.state = State::Starting;
  s.offReason.clear();
  s.baseUrl.clear();
}

void OnlineServices::SetReady(std::string baseUrl) {
  ServicesState& s = Shared();
  s.state = State::Ready;
  s.offReason.clear();
  s.baseUrl = std::move(baseUrl);
}

// The reference is to the shared string, so a later state change alters what the caller sees; copy
// it to keep it.
const std::string& OnlineServices::OffReason() { return Shared().offReason; }

const std::string& OnlineServices::BaseUrl() { return Shared().baseUrl; }

std::string OnlineServices::Address(std::string_view path) {
  if (!IsReady()) return {};
  return Shared().baseUrl + std::string(path);
}

std::string OnlineServices::StatsAddress(std::string_view roadName) {
  if (!IsReady()) return {};
  std::string url = Shared().baseUrl + kStatsPath + "?road=";
  // Only the name is escaped; escaping the whole address would break its "://", "?" and "=".
  AppendQueryEscaped(url, ServiceRoadName(roadName));
  return url;
}

void OnlineServices::Reset() { Shared() = ServicesState{}; }

std::string CheckedServerUrl(std::string_view url, std::string& error) {
  std::size_t scheme = 0;
  if (url.starts_with("http://")) {
    scheme = 7;
  } else if (url.starts_with("https://")) {
    scheme = 8;
  } else {
    error = "\"" + std::string(url) + "\" is not a web address: it must start with http:// or https://";
    return {};
  }
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 0x7f || c == '?' || c == '#') {
      error = "\"" + std::string(url) + "\" has a space, a control character, a query or a fragment: give the "
              "server's base address alone";
      return {};
    }
  }
  std::string_view rest = url.substr(scheme);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty() || rest.front() == '/' || rest.front() == ':') {
    error = "\"" + std::string(url) + "\" names no host";
    return {};
  }
  return std::string(url.substr(0, scheme + rest.size()));
}

}  // namespace voltrix
