/*
 * Checks how a server address is accepted and when the online services hand out addresses built on
 * it. The first test runs a table through CheckedServerUrl; the second takes OnlineServices from
 * off through starting and ready to off again. That state is static and shared by the process, so
 * the second test resets it at both ends.
 */
#include "online/online_services.h"

#include <gtest/gtest.h>

namespace voltrix {
namespace {

TEST(ServerUrl, KeepsABaseAddressAndRefusesWhatIsNotOne) {
  struct Case {
    const char* given;
    const char* checked;  // empty: refused
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://voltrix.example/", "https://voltrix.example"},
      {"http://host:1/api//", "http://host:1/api"},
      {"ftp://host", ""},
      {"127.0.0.1:8080", ""},
      {"http://", ""},
      {"http:///daily", ""},
      {"http://host/daily?x=1", ""},
      {"http://host/#top", ""},
      {"http://ho st", ""},
      {"http://host\n", ""},
      {"file:///etc/passwd", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CheckedServerUrl(c.given, error), c.checked) << c.given;
    // An error text must be there exactly when the address is refused: never beside an accepted
    // one, never missing otherwise.
    EXPECT_EQ(error.empty(), *c.checked != '\0') << c.given << ": " << error;
  }
}

TEST(OnlineServicesState, AddressesExistOnlyWhileReady) {
  OnlineServices::Reset();
  EXPECT_TRUE(OnlineServices::IsOff());
  OnlineServices::SetStarting();
  // While starting there is no base address yet, so the result is empty rather than a bare path.
  EXPECT_EQ(OnlineServices::Address(OnlineServices::kDailyPath), "");
  OnlineServices::SetReady("http://127.0.0.1:9");
  EXPECT_EQ(OnlineServices::Address(OnlineServices::kDailyPath), "http://127.0.0.1:9/daily");
  // The road as the services name it (no apostrophe), escaped for the query.
  EXPECT_EQ(OnlineServices::StatsAddress("Sam's Jump & Co"), "http://127.0.0.1:9/stats?road=Sams%20Jump%20%26%20Co");
  OnlineServices::TurnOff("started with --offline");
  EXPECT_EQ(OnlineServices::StatsAddress("First Drive"), "");
  EXPECT_EQ(OnlineServices::OffReason(), "started with --offline");
  OnlineServices::Reset();
}

}  // namespace
}  // namespace voltrix
