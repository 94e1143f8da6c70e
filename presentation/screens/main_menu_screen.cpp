#include "presentation/screens/main_menu_screen.h"

#include "online/online_services.h"
#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "presentation/new_vehicle_message.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/message_screen.h"
#include "presentation/screens/widgets.h"
#include "runs/button_lock.h"
#include "runs/text_from_prefs.h"

namespace voltrix::screens {

namespace {

constexpr glm::vec2 kPanelSize{360, 600};
constexpr glm::vec2 kButtonSize{320, 60};
constexpr float kButtonStep = 72.0f;

// A small round badge at the top right corner of a button, hidden until its owner shows it.
GameObject* Badge(Ui& ui, Button& button, const std::string& name, const std::string& text, glm::vec4 colour,
                  float width) {
  const glm::vec2 size{width, 26};
  GameObject* badge = ui.Box(name, &button.transform(), {kButtonSize.x - size.x + 6, kButtonSize.y - 16}, size,
                             colour, 13);
  ui.Label(name + "Text", &badge->transform(), {0, 0}, size, text, 14, kInk, {0.5f, 0.5f});
  badge->SetActive(false);
  return badge;
}

}  // namespace

void MainMenuScreen::Build(MainSceneBuild& b) {
  GameObject* holder = b.ui.Panel("MainMenu", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  holder->AddComponent<CanvasHolder>()->fill = true;
  holder->SetActive(false);
  root = holder;
  Transform* pinned = b.Pinned(&holder->transform(), {0, 0.5f});
  GameObject* panel = b.ui.Box("MainMenuPanel", pinned, {12, (kCanvasHeight - kPanelSize.y) / 2}, kPanelSize,
                               kPanel, 12);
  Transform* p = &panel->transform();
  b.ui.Label("GameTitle", p, {20, 530}, {320, 56}, "VOLTRIX", 44, kGold);
  b.ui.Label("GameTagline", p, {20, 500}, {320, 28}, "Program a car. Watch it drive.", 15, kMuted);

  Screens* navigator = b.screens;
  const auto at = [](int row) { return glm::vec2(20, 420 - kButtonStep * static_cast<float>(row)); };
  const auto opens = [navigator](Button& button, const char* screen) {
    button.onClick.AddBoundListener(navigator, [screen](Screens& s) { s.Open(screen); });
  };

  // Play carries the player's award total.
  Button* play = b.ui.Action("MainPlayButton", p, at(0), kButtonSize, "Play", kGo, 24);
  opens(*play, "packs");
  b.ui.Symbol("MainPlayStar", &play->transform(), {224, 16}, 28, "icon_star", kGold);
  TextFromPrefs* total = play->gameObject().AddComponent<TextFromPrefs>();
  total->value = "Awards";
  total->texts.push_back(b.ui.Label("MainPlayAwards", &play->transform(), {256, 0}, {60, kButtonSize.y}, "0", 18));

  Button* daily = b.ui.Action("DailyButton", p, at(1), kButtonSize, "Daily challenge", kButton, 20);
  opens(*daily, "daily");
  // Locked under a cover until the player has the awards, with a badge while today's challenge
  // waits. The lock refreshes each time the menu is shown.
  GameObject* cover = b.ui.Box("DailyLock", &daily->transform(), {0, 0}, kButtonSize, {0.05f, 0.06f, 0.09f, 1.0f}, 6);
  b.ui.Symbol("DailyLockSymbol", &cover->transform(), {14, 12}, 36, "icon_lock", kMuted);
  b.ui.Label("DailyLockName", &cover->transform(), {62, 0}, {150, kButtonSize.y}, "Daily challenge", 17, kMuted);
  Text* needed = b.ui.Label("DailyLockAwards", &cover->transform(), {214, 0}, {100, kButtonSize.y}, "", 18, kWhite,
                            {1.0f, 0.5f});
  cover->SetActive(false);
  ButtonLock* lock = daily->gameObject().AddComponent<ButtonLock>();
  lock->cover = cover;
  lock->button = daily;
  lock->rewardAmount = kDailyAwards;
  lock->rewardText = needed;
  lock->awardReminder = Badge(b.ui, *daily, "DailyReminder", "!", kStop, 26);

  Button* versus = b.ui.Action("MultiplayerButton", p, at(2), kButtonSize, "Multiplayer", kButton, 20);
  opens(*versus, "versus");
  // With online play off the entry says so at once, rather than letting a race wait out a time-out.
  GameObject* offline = b.ui.Box("MultiplayerOff", &versus->transform(), {0, 0}, kButtonSize,
                                 {0.05f, 0.06f, 0.09f, 1.0f}, 6);
  b.ui.Label("MultiplayerOffName", &offline->transform(), {16, 24}, {288, 30}, "Multiplayer", 17, kMuted);
  b.ui.Label("MultiplayerOffText", &offline->transform(), {16, 4}, {288, 22}, OnlineServices::kOffNotice, 14,
             kWhite);
  offline->SetActive(false);
  multiplayer = versus;
  multiplayerOff = offline;

  Button* vehicles = b.ui.Action("VehiclesButton", p, at(3), kButtonSize, "Vehicles", kButton, 20);
  opens(*vehicles, "vehicles");
  NewVehicleMessage* news = vehicles->gameObject().AddComponent<NewVehicleMessage>();
  news->message = Badge(b.ui, *vehicles, "NewVehicleBadge", "NEW", kGold, 56);

  Button* options = b.ui.Action("OptionsButton", p, at(4), kButtonSize, "Options", kButton, 20);
  opens(*options, "options");

  Button* quit = b.ui.Action("QuitButton", p, at(5), kButtonSize, "Quit", {0.32f, 0.18f, 0.2f, 1.0f}, 20);
  // The button says what it does; only Esc, which may be pressed by habit, asks first.
  quit->onClick.AddBoundListener(navigator, [](Screens& s) { s.Quit(); });
}

void MainMenuScreen::Connect(MainSceneBuild& b) {
  menu = b.menu;
  screens = b.screens;
}

void MainMenuScreen::Show() {
  if (LevelMenu* m = menu.Get()) m->LeaveForMainMenu();
  ShowOnlineState();
  SetRootShown(true);
}

void MainMenuScreen::ShowOnlineState() {
  // Asked each time: the game's own server may have failed to start since the scene was built.
  const bool off = OnlineServices::IsOff();
  SetShown(multiplayerOff, off);
  if (Button* button = multiplayer.Get()) button->interactable = !off;
}

void MainMenuScreen::Back(Screens& navigator) {
  if (auto* question = dynamic_cast<MessageScreen*>(navigator.Find("message")))
    question->Ask("Quit Voltrix?", "Quit", [](Screens& s) { s.Quit(); });
}

}  // namespace voltrix::screens
