/*
 * Checks when the new-vehicle hint comes up, by hiding and showing a screen object and reading the
 * hint's state after each showing. The two vehicle numbers it depends on are changed in a
 * preference store on disk between showings.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/engine.h"
#include "platform/prefs/preference_store.h"
#include "presentation/new_vehicle_message.h"
#include "platform/prefs/prefs.h"

namespace voltrix {
namespace {

TEST(NewVehicleMessageTest, ShowsTheHintEachTimeWhileTheNewVehicleIsUnseen) {
  // The process id keeps test runs going on at the same time out of each other's store.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("voltrix-hint-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  {
    // This inner scope destroys the store before its folder is removed below.
    Engine engine;
    PreferenceStore store(folder / "prefs.db");
    ScopedPrefs installed(store);
    GameObject* hint = GameObject::Create("Hint");
    hint->SetActive(false);
    GameObject* screen = GameObject::Create("VehicleButton");
    screen->SetActive(false);
    screen->AddComponent<NewVehicleMessage>()->message = hint;

    screen->SetActive(true);  // nothing unlocked: both read 0
    EXPECT_FALSE(hint->ActiveSelf());
    screen->SetActive(false);
    ASSERT_TRUE(store.SetInt("LastUnlockedVehicle", 3));
    screen->SetActive(true);
    EXPECT_TRUE(hint->ActiveSelf());
    ASSERT_TRUE(store.SetInt("SeenNewVehicle", 3));
    screen->SetActive(false);
    screen->SetActive(true);
    EXPECT_TRUE(hint->ActiveSelf());  // never hidden here: the vehicle screen does that
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace voltrix
