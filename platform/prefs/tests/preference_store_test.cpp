/*
 * Checks the basic contract of a preference store: a value reads back exactly, in the type it was
 * set with, and is still there when the file is opened again. Set picks the setter that fits a
 * variant, and ExpectHolds reads a key through all three getters, so one table of edge cases
 * drives the round-trip, reopening and reset tests. The fixture supplies the store's path and the
 * captured log. The last two tests use the default path instead, so they redirect XDG_DATA_HOME
 * before a store is opened there.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "platform/prefs/prefs.h"
#include "platform/prefs/tests/store_fixture.h"

namespace voltrix::test {
namespace {

using namespace std::string_literals;

using Value = std::variant<int, float, std::string>;

// Returns the setter's own answer, so callers can assert that the write was saved. The final
// std::get cannot meet an int or a float, since both have already returned.
bool Set(PreferenceStore& store, const std::string& key, const Value& value) {
  if (const int* i = std::get_if<int>(&value)) return store.SetInt(key, *i);
  if (const float* f = std::get_if<float>(&value)) return store.SetFloat(key, *f);
  return store.SetString(key, std::get<std::string>(value));
}

// Compares bytes first, because == would take 0.0f for -0.0f. NaN is unequal even to itself, so
// any two NaNs count as the same and their payload bits may differ.
bool SameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

struct TypedCase {
  const char* key;
  // The s suffix on the table's strings keeps embedded zero bytes: "a\0b"s has three bytes, while
  // a plain literal would be cut to "a".
  Value value;
};

// Values at the edges of each type, and keys that would break SQL built from text.
const TypedCase kTypedCases[] = {
    {"Awards", 42},
    {"MultiplayerLosses", -7},
    {"Big", std::numeric_limits<int>::max()},
    {"Small", std::numeric_limits<int>::min()},
    {"Zero", 0},
    {"ChallengeTime", 12.34f},
    {"Tiny", 1e-45f},
    {"Huge", FLT_MAX},
    {"NegativeZero", -0.0f},
    {"Infinite", std::numeric_limits<float>::infinity()},
    {"NotANumber", std::numeric_limits<float>::quiet_NaN()},
    {"UserName", "Ann"s},
    {"Empty", ""s},
    {"Unicode", "Zo\xc3\xab \xe2\x9c\x93"s},
    {"WithZero", "a\0b"s},
    {"Long", std::string(100000, 'x')},
    {"'; DROP TABLE prefs; --", "still here"s},
    {"", "the empty key is a key"s},
    {"Road 1Program", "T 1.0 0.5\nS 0.5 -1"s},
};

// Reads `key` in all three types and checks that only the type it was set with gives a value.
void ExpectHolds(const PreferenceStore& store, const std::string& key, const Value& value) {
  SCOPED_TRACE("key \"" + key + "\"");
  EXPECT_TRUE(store.HasKey(key));
  if (const int* i = std::get_if<int>(&value)) {
    // The fallbacks 99, 9.5f and "default" match no value these tests store, so a fallback cannot
    // pass for a stored value. With "Awards" set to 42, the getters must give 42, 9.5f and
    // "default".
    EXPECT_EQ(store.GetInt(key, 99), *i);
  } else {
    EXPECT_EQ(store.GetInt(key, 99), 99);
  }
  if (const float* f = std::get_if<float>(&value)) {
    EXPECT_TRUE(SameFloat(store.GetFloat(key, 9.5f), *f)) << store.GetFloat(key, 9.5f);
  } else {
    EXPECT_EQ(store.GetFloat(key, 9.5f), 9.5f);
  }
  if (const std::string* s = std::get_if<std::string>(&value)) {
    EXPECT_EQ(store.GetString(key, "default"), *s);
  } else {
    EXPECT_EQ(store.GetString(key, "default"), "default");
  }
}

TEST_F(StoreTest, EachTypeReadsBackExactlyAndOnlyAsItself) {
  PreferenceStore store(file);
  ASSERT_TRUE(store.IsPersistent());
  // All keys are written before the first is read, so a write that disturbed another key's value
  // would show.
  for (const TypedCase& c : kTypedCases) ASSERT_TRUE(Set(store, c.key, c.value)) << c.key;
  for (const TypedCase& c : kTypedCases) ExpectHolds(store, c.key, c.value);
}

TEST_F(StoreTest, ValuesSurviveReopening) {
  {
    PreferenceStore store(file);
    for (const TypedCase& c : kTypedCases) ASSERT_TRUE(Set(store, c.key, c.value)) << c.key;
  }
  PreferenceStore reopened(file);
  ASSERT_TRUE(reopened.IsPersistent());
  for (const TypedCase& c : kTypedCases) ExpectHolds(reopened, c.key, c.value);
  // An empty log shows that neither opening had anything to report about the file.
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(StoreTest, MissingKeyReadsAsTheDefault) {
  PreferenceStore store(file);
  EXPECT_FALSE(store.HasKey("Awards"));
  EXPECT_EQ(store.GetInt("Awards"), 0);
  EXPECT_EQ(store.GetFloat("Awards"), 0.0f);
  EXPECT_EQ(store.GetString("Awards"), "");
  EXPECT_EQ(store.GetInt("Awards", -1), -1);
  EXPECT_EQ(store.GetFloat("Awards", 2.5f), 2.5f);
  EXPECT_EQ(store.GetString("Awards", "none"), "none");
}

TEST_F(StoreTest, SettingAnotherTypeReplacesTheValue) {
  PreferenceStore store(file);
  ASSERT_TRUE(store.SetInt("Graphics", 2));
  ASSERT_TRUE(store.SetFloat("Graphics", 0.75f));
  // This also proves that the old type is gone: after the float, GetInt must give its fallback 99
  // and not the earlier 2.
  ExpectHolds(store, "Graphics", 0.75f);
  ASSERT_TRUE(store.SetString("Graphics", "High"));
  ExpectHolds(store, "Graphics", "High"s);
  ASSERT_TRUE(store.SetInt("Graphics", 3));
  ExpectHolds(store, "Graphics", 3);
}

TEST_F(StoreTest, KeysAreExactBytes) {
  PreferenceStore store(file);
  ASSERT_TRUE(store.SetInt("Awards", 1));
  EXPECT_FALSE(store.HasKey("awards"));
  EXPECT_FALSE(store.HasKey("Awards "));
  // % and _ are wildcards in SQL's LIKE; a lookup by pattern would find "Awards" for both of these
  // keys.
  EXPECT_FALSE(store.HasKey("Award%"));
  EXPECT_FALSE(store.HasKey("Award_"));
}

TEST_F(StoreTest, DeleteKeyRemovesOnlyThatKey) {
  PreferenceStore store(file);
  ASSERT_TRUE(store.SetInt("Awards", 3));
  ASSERT_TRUE(store.SetString("UserName", "Ann"));
  ASSERT_TRUE(store.DeleteKey("Awards"));
  EXPECT_FALSE(store.HasKey("Awards"));
  EXPECT_EQ(store.GetInt("Awards", -1), -1);
  EXPECT_EQ(store.GetString("UserName"), "Ann");
  // Deleting a missing key is no error.
  EXPECT_TRUE(store.DeleteKey("Awards"));
  // Opened while the first store is still open, so the deletion must already be visible through
  // the file and not just in the first object.
  PreferenceStore reopened(file);
  EXPECT_FALSE(reopened.HasKey("Awards"));
  EXPECT_TRUE(reopened.HasKey("UserName"));
}

TEST_F(StoreTest, DeleteAllEmptiesTheStoreForGood) {
  {
    PreferenceStore store(file);
    for (const TypedCase& c : kTypedCases) ASSERT_TRUE(Set(store, c.key, c.value));
    ASSERT_TRUE(store.DeleteAll());
    for (const TypedCase& c : kTypedCases) EXPECT_FALSE(store.HasKey(c.key)) << c.key;
    // A write after the reset shows that the emptied store is still usable, and that it keeps new
    // values when reopened.
    ASSERT_TRUE(store.SetInt("AfterReset", 1));
  }
  PreferenceStore reopened(file);
  for (const TypedCase& c : kTypedCases) EXPECT_FALSE(reopened.HasKey(c.key)) << c.key;
  EXPECT_EQ(reopened.GetInt("AfterReset"), 1);
}

TEST_F(StoreTest, TwoStoresOnOneFileSeeEachOthersWrites) {
  PreferenceStore first(file);
  PreferenceStore second(file);
  // Reading before the first write matters: if the second store remembered this miss, the next
  // read would still find nothing.
  EXPECT_EQ(second.GetInt("Awards", -1), -1);
  ASSERT_TRUE(first.SetInt("Awards", 5));
  EXPECT_EQ(second.GetInt("Awards"), 5);
  ASSERT_TRUE(second.DeleteKey("Awards"));
  EXPECT_FALSE(first.HasKey("Awards"));
}

TEST_F(StoreTest, MovedStoreKeepsWorking) {
  PreferenceStore store(file);
  ASSERT_TRUE(store.SetInt("Awards", 5));
  PreferenceStore moved = std::move(store);
  EXPECT_EQ(moved.GetInt("Awards"), 5);
  EXPECT_EQ(moved.File(), file);
}

// Points XDG_DATA_HOME at the test's folder while it lives.
class DataHome {
 public:
  explicit DataHome(const std::filesystem::path& folder) {
    // Copied into a string before setenv runs, because changing the variable may invalidate the
    // pointer getenv returned.
    if (const char* value = std::getenv("XDG_DATA_HOME")) saved = value;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~DataHome() {
    // A variable that was unset is removed again instead of being left as empty text; the optional
    // keeps the two cases apart.
    saved ? ::setenv("XDG_DATA_HOME", saved->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::optional<std::string> saved;
};

TEST_F(StoreTest, DefaultStoreLivesInTheDataFolder) {
  // Declared before the store, so the path is redirected when the store looks it up, and restored
  // only after the store is destroyed.
  DataHome home(folder / "data");
  PreferenceStore store;
  EXPECT_EQ(store.File(), folder / "data" / "voltrix" / "prefs.db");
  EXPECT_TRUE(store.IsPersistent());
  ASSERT_TRUE(store.SetInt("Awards", 1));
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "voltrix" / "prefs.db"));
}

TEST_F(StoreTest, GameStoreIsOpenedOnceAndCanBeRedirected) {
  DataHome home(folder / "data");
  // Drops a game store that may already be open on another path, so the next Prefs() opens one
  // under the redirected folder.
  ClosePrefs();
  ASSERT_TRUE(Prefs().SetInt("Awards", 2));
  EXPECT_EQ(&Prefs(), &Prefs());
  EXPECT_EQ(Prefs().File(), folder / "data" / "voltrix" / "prefs.db");

  OpenPrefs(file);
  EXPECT_EQ(Prefs().File(), file);
  EXPECT_FALSE(Prefs().HasKey("Awards"));
  ASSERT_TRUE(Prefs().SetString("UserName", "Ann"));
  // Opening the same path again must find the name written through the previous game store.
  OpenPrefs(file);
  EXPECT_EQ(Prefs().GetString("UserName"), "Ann");
  ClosePrefs();
  // With the redirected store closed, Prefs() falls back to the default path, where "Awards" was
  // set to 2 above.
  EXPECT_EQ(Prefs().GetInt("Awards"), 2);
  // Closed while the redirection still holds, so no game store on this test's folder stays open
  // for later tests.
  ClosePrefs();
}

}  // namespace
}  // namespace voltrix::test
