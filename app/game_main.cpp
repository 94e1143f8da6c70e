// voltrix: the game in a window. Loads the content, loads the main scene (the main menu over the
// last selected road), and runs the frame loop with the interface drawn over the scene.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "app/cli.h"
#include "app/game_online.h"
#include "online/online_services.h"
#include "platform/device/desktop_notifications.h"
#include "platform/device/keyboard.h"
#include "platform/device/share.h"
#include "platform/render/screen.h"
#include "runs/challenge_day.h"
#include "services/push_notifications.h"
#include "app/game_script.h"
#include "content/content_loader.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/image.h"
#include "platform/render/render_quality.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/util/log.h"
#include "platform/widgets/text_input.h"
#include "presentation/screens/main_scene.h"
#include "presentation/screens/screen.h"
#include "presentation/screens/screen_dump.h"
#include "presentation/screens/widgets.h"

namespace {

using namespace voltrix;
using namespace voltrix::app;
using screens::CanvasView;
using screens::GameScreen;
using screens::WidgetInput;

struct GameArguments {
  bool fullscreen = false;
  int width = 1280;
  int height = 720;
  int fps = 0;
  long frames = 0;
  std::string screenshot;
  std::string quality = "High";
  std::string content;
  std::string prefs;
  std::string script;
  bool editor = false;
  std::string pack;
  std::string road;
  std::string server;
  bool offline = false;
};

// The interface layer's GL side: Dear ImGui's renderer, fed with the widgets' draw lists.
class Interface {
 public:
  Interface() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Baked large and drawn smaller: labels stay crisp at every size the screen uses.
    const char* fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    font = io.Fonts->AddFontFromFileTTF(fontFile, 32.0f);
    if (!font) {
      Log::Warning(std::string("The interface font ") + fontFile + " is missing; using the built-in one");
      font = io.Fonts->AddFontDefault();
    }
    ready = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!ready) Log::Warning("The interface could not be set up on this GL context; it is not drawn");
  }
  ~Interface() {
    if (ready) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
  }
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  void Draw(RectTransform& canvas, const CanvasView& view, float dt) {
    if (!ready) return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(view.windowSize.x, view.windowSize.y);
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    screens::DrawWidgets(screens::LayOut(canvas), view, *ImGui::GetForegroundDrawList(), font);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

 private:
  ImFont* font = nullptr;
  bool ready = false;
};

// The frame as shown in the window, interface included (the renderer's own capture draws the
// scene alone).
Image ReadWindow(const Window& window) {
  const glm::ivec2 size = window.DrawableSize();
  Image image(size.x, size.y);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  const std::size_t stride = static_cast<std::size_t>(size.x) * 4;
  // GL counts rows from the bottom, pictures from the top.
  for (int y = 0; y < size.y; ++y)
    std::copy_n(rows.data() + static_cast<std::size_t>(size.y - 1 - y) * stride, stride,
                image.pixels.data() + static_cast<std::size_t>(y) * stride);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

// Pointer, wheel, keys and text from the window, in canvas terms, to the loaded main scene's
// screens. Nothing of the scene is kept from one event to the next but by handle: a reload
// builds a new canvas, and the next event finds it.
class Input {
 public:
  explicit Input(Window& window) : window(window) {}

  /// The loaded main scene's canvas, or null.
  RectTransform* Canvas() {
    RectTransform* canvas = screens::FindGameScreen().canvas;
    if (canvas != shownCanvas.Get()) {
      shownCanvas = canvas;
      widgets = canvas ? std::make_unique<WidgetInput>(*canvas) : nullptr;
    }
    return canvas;
  }

  CanvasView View() {
    CanvasView view;
    if (RectTransform* canvas = Canvas()) view.canvasSize = canvas->sizeDelta;
    view.windowSize = glm::vec2(window.DrawableSize());
    return view;
  }

  /// Grows the canvas to the window's proportions, keeping the reference size inside the safe
  /// area (its panels follow in the next frame).
  void FitCanvas() {
    RectTransform* canvas = Canvas();
    if (!canvas) return;
    const glm::vec2 reference{screens::kCanvasWidth, screens::kCanvasHeight};
    const glm::vec2 size(window.DrawableSize());
    const Transform* safe = canvas->transform().Find("SafeArea");
    const screens::SafeAreaMargins* margins = safe ? safe->gameObject().GetComponent<screens::SafeAreaMargins>() : nullptr;
    canvas->sizeDelta = margins ? screens::CanvasSizeFor(reference, size, *margins) : screens::CanvasSizeFor(reference, size);
  }

  /// A window event: pointer, wheel, text and keys.
  void OnEvent(const SDL_Event& event) {
    if (!Canvas()) return;
    switch (event.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) widgets->PointerDown(ToCanvas(event.button.x, event.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) widgets->PointerUp(ToCanvas(event.button.x, event.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.state & SDL_BUTTON_LMASK) widgets->PointerMove(ToCanvas(event.motion.x, event.motion.y));
        break;
      case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        widgets->Wheel(ToCanvas(x, y), static_cast<float>(event.wheel.y));
        break;
      }
      case SDL_TEXTINPUT:
        if (TextInput* field = widgets->FocusedField()) field->HandleEvent(event);
        break;
      case SDL_KEYDOWN: OnKey(event); break;
      default: break;
    }
  }

  /// A scripted event; the sentence saying why it could not be carried out, or nothing.
  std::string Play(const ScriptEvent& event) {
    const CanvasView view = View();
    if (!widgets) return "script line " + std::to_string(event.line) + ": no screen is shown";
    switch (event.kind) {
      case ScriptEvent::Kind::Click:
        widgets->PointerDown(view.ToCanvas(event.pixel));
        widgets->PointerUp(view.ToCanvas(event.pixel));
        break;
      case ScriptEvent::Kind::Press:
        if (!widgets->ClickShown(event.text))
          return "script line " + std::to_string(event.line) + ": no button \"" + event.text + "\" is shown on " +
                 ScreenName() + " to press";
        break;
      case ScriptEvent::Kind::Wheel: widgets->Wheel(view.ToCanvas(event.pixel), event.turns); break;
      case ScriptEvent::Kind::Type:
        if (!widgets->TypeInto(event.field, event.text))
          return "script line " + std::to_string(event.line) + ": no text field \"" + event.field + "\" is shown on " +
                 ScreenName() + " to type into";
        break;
      case ScriptEvent::Kind::Key:
        if (event.key) {
          GameScreen screen = screens::FindGameScreen();
          ApplyKeyAction(screen, *event.key);
        } else {
          // As the keyboard sends it, so the key goes where a pressed key goes (the window's
          // own keys included) when the next frame's events are handled.
          SDL_Event key{};
          key.type = SDL_KEYDOWN;
          key.key.windowID = SDL_GetWindowID(window.Native());
          key.key.state = SDL_PRESSED;
          key.key.keysym.sym = static_cast<SDL_Keycode>(event.keyCode);
          key.key.keysym.scancode = SDL_GetScancodeFromKey(key.key.keysym.sym);
          if (SDL_PushEvent(&key) < 0)
            return "script line " + std::to_string(event.line) + ": the key could not be sent: " + SDL_GetError();
        }
        break;
      case ScriptEvent::Kind::Shot:
      case ScriptEvent::Kind::Dump: break;
    }
    return {};
  }

  /// The shown screen's name, as scripts and dumps name it.
  std::string ScreenName() {
    const screens::Screens* navigator = screens::FindGameScreen().screens;
    const screens::Screen* shown = navigator ? navigator->Current() : nullptr;
    return shown ? shown->Name() : "none";
  }

  /// Writes the shown screen as JSON; the sentence saying why it could not, or nothing.
  std::string Dump(const std::string& file) {
    RectTransform* canvas = Canvas();
    if (!canvas) return "no screen is shown to dump";
    const std::string json = screens::DumpScreenJson(ScreenName(), screens::ShownWidgets(*canvas, View()));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << json;
    out.close();
    if (!out) return "cannot write the screen dump " + file;
    return {};
  }

 private:
  void OnKey(const SDL_Event& event) {
    // A text field with the keyboard takes its keys first, held ones included.
    if (TextInput* field = widgets->FocusedField(); field && field->HandleEvent(event)) return;
    if (event.key.repeat) return;
    const SDL_Keycode sym = event.key.keysym.sym;
    if (screens::EditorKeyDown(SDL_GetKeyName(sym), (event.key.keysym.mod & KMOD_CTRL) != 0)) return;
    if (sym == SDLK_ESCAPE) {
      if (screens::Screens* navigator = screens::FindGameScreen().screens) navigator->Back();
      return;
    }
    const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
    std::string name;
    if (sym == SDLK_n) name = shift ? "Shift+N" : "N";
    if (sym == SDLK_p) name = shift ? "Shift+P" : "P";
    if (sym == SDLK_SPACE) name = "Space";
    if (sym == SDLK_k) Keyboard::Press("k");
    std::optional<KeyAction> action = KeyActionNamed(name);
    if (!action) action = RunKeyAction(sym);
    if (action) {
      GameScreen screen = screens::FindGameScreen();
      ApplyKeyAction(screen, *action);
    }
  }

  glm::vec2 ToCanvas(int x, int y) {
    // Window coordinates may differ from drawable pixels on high-density displays.
    int w = 0, h = 0;
    SDL_GetWindowSize(window.Native(), &w, &h);
    const glm::vec2 drawable(window.DrawableSize());
    const glm::vec2 ratio = w > 0 && h > 0 ? drawable / glm::vec2(w, h) : glm::vec2(1.0f);
    return View().ToCanvas(glm::vec2(x, y) * ratio);
  }

  Window& window;
  Handle<RectTransform> shownCanvas;
  std::unique_ptr<WidgetInput> widgets;
};

// Seconds of real time since the process began (startup is measured against it).
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();
double SecondsSinceStart() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

// Frames that load rather than play (shaders, the first road).
constexpr long kLoadingFrames = 4;

// Runs frames until the window closes (or `frames` have run), pacing them to the target frame
// rate when one is set; vsync paces them otherwise. Scripted events happen before their frame;
// pictures are read after their frame is drawn. The first failed picture ends the loop.
std::string RunLoop(Engine& engine, Window& window, Input& input, const std::vector<ScriptEvent>& script,
                    long frames, float& lastDt, const std::function<void()>& beforeFrame) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  Clock::time_point deadline = last;
  float dt = 1.0f / 60.0f;
  std::size_t next = 0;
  for (long frame = 1; window.PollEvents(); ++frame) {
    std::vector<const ScriptEvent*> after;
    for (; next < script.size() && script[next].frame <= frame; ++next) {
      if (script[next].kind == ScriptEvent::Kind::Shot || script[next].kind == ScriptEvent::Kind::Dump) {
        after.push_back(&script[next]);
      } else if (std::string failed = input.Play(script[next]); !failed.empty()) {
        return failed;
      }
    }
    input.FitCanvas();
    lastDt = dt;
    beforeFrame();
    engine.Frame(dt);
    if (frame == 1) {
      char took[64];
      std::snprintf(took, sizeof took, "first frame ready %.3f s after the start", SecondsSinceStart());
      Log::Info(took);
    }
    for (const ScriptEvent* event : after) {
      if (event->kind == ScriptEvent::Kind::Dump) {
        if (std::string failed = input.Dump(event->text); !failed.empty()) return failed;
      } else if (ImageStatus written = WritePngFile(ReadWindow(window), event->text); !written.Ok()) {
        return written.error;
      }
    }
    if (frames > 0 && frame >= frames) break;
    window.Swap();
    if (const int fps = Time::TargetFrameRate(); fps > 0) {
      const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      deadline += period;
      // A long stall is not made up for by racing afterwards.
      if (Clock::now() > deadline + period) deadline = Clock::now();
      std::this_thread::sleep_until(deadline);
    }
    const Clock::time_point now = Clock::now();
    // A frame of real time, capped so a stall (a dragged window) does not jump the game. The
    // first frames compile the shaders and build the road: they count as ordinary frames, so
    // the road's reveal is not over before it is shown.
    dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.25f);
    if (frame < kLoadingFrames) dt = 1.0f / 60.0f;
    last = now;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  GameArguments args;
  CLI::App cli("Voltrix: program a car, then watch it drive.", "voltrix");
  cli.add_flag("--fullscreen", args.fullscreen, "full screen at the desktop's resolution");
  cli.add_option("--width", args.width, "window width in pixels")->check(CLI::Range(64, 16384));
  cli.add_option("--height", args.height, "window height in pixels")->check(CLI::Range(64, 16384));
  cli.add_option("--fps", args.fps, "target frame rate instead of vsync")->check(CLI::Range(1, 1000));
  cli.add_option("--frames", args.frames, "quit after this many frames")->check(CLI::Range(1L, 1000000000L));
  cli.add_option("--screenshot", args.screenshot, "write the last frame to this PNG file");
  CLI::Option* quality = cli.add_option("--quality", args.quality, "graphics preset: Low, Medium or High (kept as the options' choice)")
      ->check(CLI::IsMember({"Low", "Medium", "High"}));
  cli.add_option("--content", args.content, "content folder (the shipped content by default)");
  cli.add_option("--prefs", args.prefs, "preference store file instead of the player's own");
  cli.add_option("--script", args.script, "file of timed clicks, keys and screenshots to play");
  std::string now;
  cli.add_option("--now", now, "start the game's local clock at \"YYYY-MM-DD HH:MM:SS\"");
  int deliverReminder = -1;
  cli.add_option("--deliver-reminder", deliverReminder, "show the reminder of this type now and quit (its timer's work)")
      ->check(CLI::Range(0, 1000));
  cli.add_flag("--editor", args.editor, "open the road editor instead of the game");
  cli.add_option("--pack", args.pack, "with --editor: the pack (object name, shown name or number from 0)");
  cli.add_option("--road", args.road, "with --editor: the road (name or number from 0; a new name adds a road)");
  CLI::Option* serverOption =
      cli.add_option("--server", args.server, "online play against the server at this address (http://HOST:PORT)");
  cli.add_flag("--offline", args.offline, "no online play: no server of the game's own, no requests")->excludes(serverOption);
  if (const int code = Parse(cli, argc, argv); code >= 0) return code;
  if (!args.editor && (!args.pack.empty() || !args.road.empty())) {
    std::fprintf(stderr, "voltrix: --pack and --road choose the road to edit: they need --editor\n");
    return kBadArguments;
  }
  if (!args.server.empty()) {
    std::string why;
    args.server = CheckedServerUrl(args.server, why);
    if (args.server.empty()) {
      std::fprintf(stderr, "voltrix: --server: %s\n", why.c_str());
      return kBadArguments;
    }
  }
  std::optional<std::chrono::system_clock::time_point> startClock;
  if (!now.empty() && !(startClock = ParseLocalTime(now))) {
    std::fprintf(stderr, "voltrix: --now: \"%s\" is not a local time (YYYY-MM-DD HH:MM:SS)\n", now.c_str());
    return kBadArguments;
  }
  // Reminders are shown later by the game itself, started by a user timer with the same store.
  std::error_code noLink;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", noLink);
  if (noLink) self = argv[0];
  std::vector<std::string> deliverer = {self.string()};
  if (!args.prefs.empty()) deliverer.insert(deliverer.end(), {"--prefs", std::filesystem::absolute(args.prefs).string()});
  SystemdUserScheduler scheduler;
  NotificationBus bus;
  DesktopNotifications notifications(scheduler, bus, deliverer);
  if (deliverReminder >= 0) {
    if (!args.prefs.empty()) OpenPrefs(args.prefs);
    if (DeliverReminder(notifications, deliverReminder)) return kOk;
    return Fail(cli, "no reminder of type " + std::to_string(deliverReminder) + " is waiting to be shown");
  }
  ScopedNotifications reminders(notifications);
  DesktopShare share;
  ScopedSharing sharing(share);

  // Everything the game reads is checked before anything is shown: a broken file names itself
  // and the game does not start half-loaded.
  GameContentRead read = args.content.empty() ? LoadGameContent() : LoadGameContent(args.content);
  if (!read.content) {
    std::fprintf(stderr, "voltrix: %s\n", read.error.c_str());
    return kFailed;
  }
  std::optional<screens::EditorStart> editor;
  if (args.editor) {
    editor = screens::EditorStart{args.pack, args.road, args.content.empty() ? ContentFolder() : std::filesystem::path(args.content)};
    const screens::EditorChoice choice = screens::ChooseEditorRoad(*read.content, *editor);
    if (!choice.error.empty()) {
      std::fprintf(stderr, "voltrix: %s\n", choice.error.c_str());
      return kBadArguments;
    }
    if (choice.newRoad) {
      // A new road starts as a copy of the pack's first, under its own name, for the designer
      // to reshape; it joins its pack file on the first save.
      PackContent& pack = read.content->packs[static_cast<std::size_t>(choice.pack)];
      RoadContent road = pack.roads.front();
      road.name = args.road;
      pack.roads.push_back(std::move(road));
    }
  }
  std::vector<ScriptEvent> script;
  if (!args.script.empty()) {
    if (std::string problem = FileArgumentProblem("--script", args.script); !problem.empty()) {
      std::fprintf(stderr, "voltrix: %s\n", problem.c_str());
      return kBadArguments;
    }
    ScriptRead events = ReadScriptFile(args.script);
    if (!events.Ok()) {
      std::fprintf(stderr, "voltrix: %s\n", events.error.c_str());
      return kBadArguments;
    }
    script = std::move(events.events);
    // A script ends the game one frame after its last event unless told otherwise.
    if (args.frames == 0) args.frames = LastScriptFrame(script) + 1;
  }
  if (!args.prefs.empty()) {
    if (std::filesystem::is_directory(args.prefs)) {
      std::fprintf(stderr, "voltrix: --prefs: %s is a folder, not a file\n", args.prefs.c_str());
      return kBadArguments;
    }
    OpenPrefs(args.prefs);
  }

  if (!Window::DisplayAvailable()) return Fail(cli, "no display to open the window on (DISPLAY is not set)");
  // Online play starts before the window, so the game's own server seeds while the GL side loads.
  OnlineSetup online;
  online.serverUrl = args.server;
  online.offline = args.offline || args.editor;
  online.dataFolder = args.prefs.empty() ? PreferenceStore::DefaultFile().parent_path()
                                         : std::filesystem::absolute(args.prefs).parent_path();
  online.contentFolder = args.content;
  GameOnline services(online);
  WindowOptions options;
  options.width = args.width;
  options.height = args.height;
  options.fullscreen = args.fullscreen;
  options.vsync = args.fps == 0;
  // Esc goes back one screen; the main menu asks before the game ends.
  options.escapeQuits = false;
  WindowResult opened = Window::Open(options);
  if (!opened.window) return Fail(cli, opened.error);
  Window& window = *opened.window;
  RendererResult made = Renderer::Create(window);
  if (!made.renderer) return Fail(cli, made.error);
  QualitySettings::Set(*QualitySettings::Preset(args.quality));
  // An asked preset is the options' choice from now on (the options panel applies the stored one).
  if (quality->count() > 0 && Prefs().GetInt("Graphics") != QualitySettings::PresetIndex(args.quality))
    static_cast<void>(Prefs().SetInt("Graphics", QualitySettings::PresetIndex(args.quality)));
  // Without a sound device the game plays on silently (the layer logs why).
  if (!Audio::Open()) Log::Info("playing without sound");

  Image last;
  std::string failure;
  {
    Interface interface;
    Engine engine;
    Physics::Install(engine);
    Time::SetFixedDeltaTime(read.content->programs.fixedStep);
    // Fast-forward runs several fixed steps per frame; a slow frame must not drop any of them.
    Time::SetMaxFixedStepsPerFrame(200);
    // Requests advance every frame on this thread, whichever main scene is loaded.
    services.AddPump();
    // With vsync the display paces the frames; --fps asks for a rate of our own.
    Time::SetTargetFrameRate(args.fps);
    // The game's calendar runs on from --now at the pace of real time.
    if (startClock) {
      const auto startedAt = std::chrono::steady_clock::now();
      Time::SetWallClock([from = *startClock, startedAt] {
        return from + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::steady_clock::now() - startedAt);
      });
    }

    screens::MainSceneOptions sceneOptions;
    sceneOptions.quit = [&window] { window.RequestQuit(); };
    screens::RegisterMainScene(*read.content, sceneOptions, editor);
    SceneManager::LoadMain(screens::kMainScene);
    Input input(window);
    window.SetEventListener([&input](const SDL_Event& event) { input.OnEvent(event); });
    float dt = 1.0f / 60.0f;
    Renderer& renderer = *made.renderer;
    // What is on the screen: the drawn frame as shown, or the scene drawn again larger.
    Screen::SetCapturer([&window, &renderer](int supersize) {
      if (supersize <= 1) return ReadWindow(window);
      const glm::ivec2 size = window.DrawableSize();
      return renderer.RenderImage(size.x * supersize, size.y * supersize);
    });
    engine.SetDrawHook([&] {
      renderer.DrawFrame();
      if (RectTransform* canvas = input.Canvas()) interface.Draw(*canvas, input.View(), dt);
    });
    failure = RunLoop(engine, window, input, script, args.frames, dt, [&services] { services.Frame(); });
    if (failure.empty() && !args.screenshot.empty()) last = ReadWindow(window);
    window.SetEventListener({});
    engine.SetDrawHook(nullptr);
    Screen::SetCapturer({});
  }
  made.renderer.reset();
  Audio::Close();
  if (!failure.empty()) return Fail(cli, failure);
  if (!args.screenshot.empty()) {
    if (ImageStatus written = WritePngFile(last, args.screenshot); !written.Ok()) return Fail(cli, written.error);
  }
  return kOk;
}
