#include "presentation/screens/editor_screen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/content_json.h"
#include "content/content_writer.h"
#include "content/mechanism_fields.h"
#include "effects/cam_follow.h"
#include "effects/framing_camera.h"
#include "levels/level_content.h"
#include "levels/road_editor.h"
#include "levels/road_editor_view.h"
#include "levels/typed_program.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text_input.h"
#include "platform/core/transform.h"
#include "platform/mesh/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"

extern char** environ;

namespace voltrix::screens {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A number from 0 written in full ("2", not "2x"), or -1.
int WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return -1;
  return std::stoi(text);
}

std::string Fixed(float value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return text;
}

// The reference program's label holds two lines of about this many letters.
constexpr std::size_t kReferenceLine = 60;

// `text` broken after ", " into at most `most` lines of about `width` letters; what does not fit
// ends in "...".
std::string Lines(const std::string& text, std::size_t width, int most) {
  std::string out, line;
  int lines = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find(", ", at);
    next = next == std::string::npos ? text.size() : next + 2;
    const std::string word = text.substr(at, next - at);
    if (!line.empty() && line.size() + word.size() > width) {
      if (lines == most) return out + line + "...";
      out += line + "\n";
      line.clear();
      ++lines;
    }
    line += word;
    at = next;
  }
  return out + line;
}

template <class List>
std::string NameIn(const List& list, int index, const char* none) {
  if (index < 0 || index >= static_cast<int>(list.size())) return none;
  return list[static_cast<std::size_t>(index)].name;
}

// `value + dir` on first..last, wrapping.
int Ring(int value, int dir, int first, int last) {
  const int span = last - first + 1;
  if (span <= 0) return value;
  int stepped = (value - first + dir) % span;
  if (stepped < 0) stepped += span;
  return first + stepped;
}

// Where the car was at one time of a run.
struct PathPoint {
  float time = 0.0f;
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
};

// Seconds of simulated time between the points of a drive's path.
constexpr float kPathEvery = 0.25f;

// The path `voltrix-sim run --path` wrote: "time x y z qw qx qy qz" a line; a line that does not
// read ends it.
std::vector<PathPoint> ReadPath(const std::filesystem::path& file) {
  std::vector<PathPoint> path;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    float n[8];
    const char* at = line.data();
    const char* end = line.data() + line.size();
    for (float& v : n) {
      while (at < end && *at == ' ') ++at;
      const auto [next, problem] = std::from_chars(at, end, v);
      if (problem != std::errc{} || !std::isfinite(v)) return path;
      at = next;
    }
    path.push_back({n[0], {n[1], n[2], n[3]}, glm::normalize(glm::quat(n[4], n[5], n[6], n[7]))});
  }
  return path;
}

// The verdict of one run of `voltrix-sim run` on a saved copy of the content.
struct RunVerdict {
  std::string error;
  std::string outcome;
  std::string failure;
  std::string time;
  int commands = 0;
  bool awards[3] = {false, false, false};
  std::vector<PathPoint> path;
};

// The folder of the running executable, where voltrix-sim is installed beside it.
std::filesystem::path ExecutableFolder() {
  std::error_code problem;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", problem);
  return problem ? std::filesystem::path() : self.parent_path();
}

// Runs the simulator on `folder` as a child process: the arguments go to it as they stand (no
// shell reads them), its report comes back as JSON.
RunVerdict RunInSimulator(const std::filesystem::path& folder, int pack, int road, int vehicle, const std::string& program) {
  RunVerdict verdict;
  const std::filesystem::path sim = ExecutableFolder() / "voltrix-sim";
  if (!std::filesystem::exists(sim)) {
    verdict.error = "voltrix-sim is not beside the game (" + sim.string() + ")";
    return verdict;
  }
  const std::filesystem::path report = folder / "run.json";
  std::vector<std::string> args = {sim.string(), "run", "--content", folder.string(), "--pack", std::to_string(pack),
                                   "--road", std::to_string(road), "--vehicle", std::to_string(vehicle),
                                   "--program", program, "--json", "--path", (folder / "path.txt").string(),
                                   "--frame-every", Fixed(kPathEvery, 2)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (folder / "run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, sim.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    verdict.error = "voltrix-sim could not be started";
    return verdict;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (!parsed.is_object()) {
    std::ifstream err(folder / "run.err");
    std::string line;
    std::getline(err, line);
    verdict.error = line.empty() ? "the run gave no report" : line;
    return verdict;
  }
  if (const auto error = parsed.find("error");
      error != parsed.end() && error->is_string() && !error->get<std::string>().empty()) {
    verdict.error = error->get<std::string>();
    return verdict;
  }
  // A report field of another type than expected (a null failure) reads as absent.
  auto field = [&](const char* key) {
    const auto found = parsed.find(key);
    return found != parsed.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  auto flag = [&](const char* key) {
    const auto awards = parsed.find("awards");
    if (awards == parsed.end() || !awards->is_object()) return false;
    const auto found = awards->find(key);
    return found != awards->end() && found->is_boolean() && found->get<bool>();
  };
  verdict.outcome = field("outcome");
  verdict.failure = field("failure");
  verdict.time = field("timeText");
  verdict.path = ReadPath(folder / "path.txt");
  if (const auto commands = parsed.find("commands"); commands != parsed.end() && commands->is_number_integer())
    verdict.commands = commands->get<int>();
  verdict.awards[0] = flag("complete");
  verdict.awards[1] = flag("time");
  verdict.awards[2] = flag("commands");
  return verdict;
}

}  // namespace

EditorChoice ChooseEditorRoad(const GameContent& content, const EditorStart& start) {
  EditorChoice choice;
  const int packs = static_cast<int>(content.packs.size());
  if (start.pack.empty()) {
    choice.pack = packs > 0 ? 0 : -1;
  } else if (const int number = WholeNumber(start.pack); number >= 0) {
    choice.pack = number < packs ? number : -1;
  } else {
    for (int i = 0; i < packs && choice.pack < 0; ++i) {
      const PackContent& p = content.packs[static_cast<std::size_t>(i)];
      if (p.objectName == start.pack || Lower(p.packName) == Lower(start.pack)) choice.pack = i;
    }
  }
  if (choice.pack < 0) {
    choice.error = "--pack " + start.pack + ": no such pack";
    return choice;
  }
  const PackContent& pack = content.packs[static_cast<std::size_t>(choice.pack)];
  const int roads = static_cast<int>(pack.roads.size());
  if (start.road.empty()) {
    choice.road = 0;
  } else if (const int number = WholeNumber(start.road); number >= 0) {
    if (number >= roads) {
      choice.error = "--road " + start.road + ": the pack has " + std::to_string(roads) + " roads";
      return choice;
    }
    choice.road = number;
  } else {
    for (int i = 0; i < roads && choice.road < 0; ++i)
      if (Lower(pack.roads[static_cast<std::size_t>(i)].name) == Lower(start.road)) choice.road = i;
    if (choice.road < 0) {
      choice.road = roads;
      choice.newRoad = true;
    }
  }
  return choice;
}

// The editor's panels leave this much of the canvas free for the road, canvas units.
constexpr float kFreeLeft = 420.0f;
constexpr float kFreeRight = 330.0f;
constexpr float kFreeBottom = 54.0f;
constexpr float kFreeTop = 48.0f;
// The mechanism panel's rows: a field each, and a list takes one to add to it and one per entry.
constexpr int kFieldRows = 9;

/// One row of the mechanism panel: the field's name and bounds, its value, its arrows, and for
/// an entry of a list the button that removes it.
struct FieldRowWidgets {
  Handle<GameObject> row;
  Handle<Text> caption;
  Handle<Text> range;
  Handle<TextInput> value;
  Handle<Button> down;
  Handle<Button> up;
  Handle<GameObject> remove;
};

/// What a row of the mechanism panel edits: a whole field, or of a list field the new entry to
/// add or one of its entries.
struct PanelRow {
  enum class Kind { Field, AddEntry, Entry };
  Kind kind = Kind::Field;
  std::size_t field = 0;
  int entry = -1;
};

// The rows of a mechanism: its fields in order, a list's adding row before its entries, so the
// count and the way to add stay in sight however long the list grows.
std::vector<PanelRow> PanelRows(const MechanismContent& mechanism) {
  std::vector<PanelRow> out;
  const std::vector<MechanismField>& fields = MechanismFields(mechanism.kind);
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].kind != MechanismFieldKind::List) {
      out.push_back({PanelRow::Kind::Field, f, -1});
      continue;
    }
    out.push_back({PanelRow::Kind::AddEntry, f, -1});
    const auto entries = static_cast<int>(FieldEntries(mechanism, fields[f]).size());
    for (int e = 0; e < entries; ++e) out.push_back({PanelRow::Kind::Entry, f, e});
  }
  return out;
}

/// The editor's state on the canvas: the content form to save into, the labels it keeps up
/// to date, and the keys that went down this frame.
class EditorSession final : public Component {
 public:
  VOLTRIX_COMPONENT(EditorSession)
  Handle<RoadEditor> editor;
  Handle<TrackBuilder> builder;
  GameContent content;
  std::filesystem::path folder;
  int pack = 0;
  int road = 0;
  Handle<Text> nameBox;
  Handle<Text> palette;
  Handle<Text> title;
  Handle<Text> status;
  Handle<Text> program;
  Handle<Button> undoButton;
  Handle<Button> redoButton;
  std::vector<Handle<Text>> values;
  std::vector<std::function<std::string(const Road&, const ReferenceSolutionContent&)>> shows;
  std::set<std::string> keys;
  // The mechanism panel.
  Handle<Text> mechanismTitle;
  Handle<Text> mechanismOwner;
  Handle<Button> previousMechanism;
  Handle<Button> nextMechanism;
  // The panel's rows scroll when a mechanism has more than they hold.
  Handle<Text> rowsShown;
  Handle<GameObject> rowsUp;
  Handle<GameObject> rowsDown;
  std::vector<FieldRowWidgets> rows;
  // The typed program.
  Handle<TextInput> typed;
  // The canvas the panels cover, for the camera's free part of it.
  Handle<RectTransform> canvas;
  // The catalogue files as read when the editor opened, and the level files beside them that an
  // edit of a mechanism is judged with (goals.json, every pack file but the edited one's text).
  MechanismDocuments savedDocuments;
  std::string savedPiecesText;
  std::string savedAccessoriesText;
  std::string goalsText;
  std::vector<std::pair<std::string, std::string>> packTexts;
  std::string startError;
  // The last drive, replayed in the road: a dot where the car was every few steps, and a box for
  // the car itself moving along them at the pace of the run.
  Handle<GameObject> trailHolder;
  Handle<GameObject> replayCar;
  std::vector<Handle<GameObject>> dots;
  Handle<Text> replayLabel;
  MaterialPtr dotMaterial;

  void Update() override {
    ShowCatalogue();
    Refresh();
    Replay();
    Frame();
  }
  // The keys of a frame are the road editor's for that frame only.
  void LateUpdate() override { keys.clear(); }

  /// Reads the catalogue files of the content folder; their documents go to the road editor.
  void ReadCatalogueFiles() {
    MechanismDocumentsRead read = ReadMechanismDocuments(folder);
    if (!read.documents) {
      startError = read.error;
      return;
    }
    savedDocuments = *read.documents;
    savedPiecesText = ReadContentFile(folder / "pieces.json").text;
    savedAccessoriesText = ReadContentFile(folder / "accessories.json").text;
    if (RoadEditor* e = editor.Get()) e->documents = std::make_shared<const MechanismDocuments>(savedDocuments);
    const ContentFileRead goals = ReadContentFile(folder / "goals.json");
    if (!goals.ok) {
      startError = goals.error;
      return;
    }
    goalsText = goals.text;
    std::error_code problem;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "packs", problem))
      if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      const ContentFileRead text = ReadContentFile(file);
      packTexts.emplace_back(file.filename().string(), text.ok ? text.text : std::string());
    }
  }

  /// The content form of the edited road, brought up to date from the road object.
  RoadContent& WrittenBack() {
    RoadContent& form = content.packs[static_cast<std::size_t>(pack)].roads[static_cast<std::size_t>(road)];
    const RoadEditor* e = editor.Get();
    const Road* r = e ? e->road.Get() : nullptr;
    if (!r) return form;
    form.pieces = r->pieces;
    form.accessories = r->accessories;
    form.levelGoal = r->levelGoal;
    form.goalTime = r->goalTime;
    form.goalCommands = r->goalCommands;
    form.forceVehicleType = r->forceVehicleType;
    form.challengeTimerExtension = r->challengeTimerExtension;
    form.reference = e->reference;
    form.reference.vehicle = NameIn(content.vehicles.vehicles, form.reference.vehicleIndex, "");
    return form;
  }

  // The level files beside the catalogue as they stand: goals.json and the pack files, the
  // edited pack as edited.
  LevelTexts Beside() {
    WrittenBack();
    LevelTexts texts;
    texts.goals = goalsText;
    texts.packs = packTexts;
    if (pack < static_cast<int>(texts.packs.size()))
      texts.packs[static_cast<std::size_t>(pack)].second =
          WriteContentJson(PackJson(content.packs[static_cast<std::size_t>(pack)], content));
    return texts;
  }

  // Writes the catalogue files that an edit of a mechanism changed into `into`, once the whole
  // content with them and the edited pack reads sound; the sentence why not, or empty.
  std::string WriteCatalogue(const std::filesystem::path& into) {
    const RoadEditor* e = editor.Get();
    if (!e || !e->documents || *e->documents == savedDocuments) return {};
    LevelTexts texts = Beside();
    // Only the values edited change in the files' text; the rest keeps its own layout.
    texts.pieces = CatalogueFileText(savedPiecesText, savedDocuments.pieces, e->documents->pieces);
    texts.accessories = CatalogueFileText(savedAccessoriesText, savedDocuments.accessories, e->documents->accessories);
    const GameContentRead check = ParseLevelContent(texts, content.programs, content.vehicles);
    if (!check.content) return "not saved: " + check.error;
    const std::pair<const char*, const std::string*> files[] = {{"pieces.json", &texts.pieces},
                                                                {"accessories.json", &texts.accessories}};
    const bool changed[] = {e->documents->pieces != savedDocuments.pieces,
                            e->documents->accessories != savedDocuments.accessories};
    for (int i = 0; i < 2; ++i) {
      if (!changed[i]) continue;
      const std::filesystem::path path = into / files[i].first;
      const std::filesystem::path beside = path.string() + ".saving";
      {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        out << *files[i].second;
        out.flush();
        if (!out) return beside.string() + ": cannot be written";
      }
      std::error_code problem;
      std::filesystem::rename(beside, path, problem);
      if (problem) return path.string() + ": cannot be replaced (" + problem.message() + ")";
    }
    return {};
  }

  void Save() {
    RoadEditor* e = editor.Get();
    if (!e || !e->ready) return;
    if (!startError.empty()) return Say("not saved: " + startError);
    WrittenBack();
    std::string problem = WriteCatalogue(folder);
    if (problem.empty()) problem = SavePack(folder, content, static_cast<std::size_t>(pack));
    if (!problem.empty()) return Say(problem);
    if (e->documents && !(*e->documents == savedDocuments)) {
      savedPiecesText = ReadContentFile(folder / "pieces.json").text;
      savedAccessoriesText = ReadContentFile(folder / "accessories.json").text;
      savedDocuments = *e->documents;
    }
    packTexts[static_cast<std::size_t>(pack)].second =
        WriteContentJson(PackJson(content.packs[static_cast<std::size_t>(pack)], content));
    e->MarkSaved();
    Say("Saved into " + folder.string());
  }

  // A program run on the road as edited: a copy of the content folder with the edits saved
  // into it, so nothing of the real folder is touched.
  RunVerdict Run(int vehicle, const std::string& programText) {
    RunVerdict verdict;
    const RoadEditor* e = editor.Get();
    if (!e || !e->ready) {
      verdict.error = "the editor is not ready";
      return verdict;
    }
    WrittenBack();
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("voltrix_editor_run_" + std::to_string(::getpid()));
    std::error_code problem;
    std::filesystem::remove_all(scratch, problem);
    std::filesystem::copy(folder, scratch, std::filesystem::copy_options::recursive, problem);
    if (problem) {
      verdict.error = "cannot copy the content to " + scratch.string() + " (" + problem.message() + ")";
    } else if (std::string written = WriteCatalogue(scratch); !written.empty()) {
      verdict.error = written;
    } else if (std::string saved = SavePack(scratch, content, static_cast<std::size_t>(pack)); !saved.empty()) {
      verdict.error = saved;
    } else {
      verdict = RunInSimulator(scratch, pack, road, vehicle, programText);
    }
    std::filesystem::remove_all(scratch, problem);
    return verdict;
  }

  // --- Replay of the last drive -------------------------------------------------------------

  /// Replays `verdict`'s path from now on.
  void StartReplay(const RunVerdict& verdict) {
    const RoadEditor* e = editor.Get();
    trail = verdict.path;
    trailTotal = verdict.time;
    trailRevision = e ? e->Revision() : -1;
    trailStart = Time::GameTime();
    GameObject* holder = trailHolder.Get();
    if (!holder) return;
    // Dots are made as the longest path so far needs them, and kept for the next drive.
    while (dots.size() < trail.size()) {
      GameObject* dot = GameObject::Create("RunTrailDot", &holder->transform());
      PrimitiveContent p;
      p.shape = "cylinder";
      p.size = {0.7f, 0.15f, 0.7f};
      p.sides = 8;
      dot->AddComponent<MeshFilter>(std::make_shared<const Mesh>(PrimitiveMesh(p)));
      if (dotMaterial) dot->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{dotMaterial});
      dot->SetActive(false);
      dots.push_back(dot);
    }
    for (std::size_t i = 0; i < trail.size(); ++i)
      if (GameObject* dot = dots[i].Get()) dot->transform().SetPosition(trail[i].position + glm::vec3(0, 0.3f, 0));
  }

  /// The replay's run time now; negative when nothing is replayed.
  float ReplayTime() const { return trail.empty() ? -1.0f : Time::GameTime() - trailStart; }

  void Replay() {
    const RoadEditor* e = editor.Get();
    // A path holds for the road it was driven on: an edit takes it away.
    if (!trail.empty() && (!e || e->Revision() != trailRevision)) trail.clear();
    const float t = ReplayTime();
    int current = -1;
    for (std::size_t i = 0; i < dots.size(); ++i) {
      const bool passed = i < trail.size() && trail[i].time <= t;
      if (passed) current = static_cast<int>(i);
      SetShown(dots[i], passed);
    }
    SetShown(replayCar, current >= 0);
    if (GameObject* car = replayCar.Get(); car && current >= 0)
      car->transform().SetPositionAndRotation(trail[static_cast<std::size_t>(current)].position,
                                              trail[static_cast<std::size_t>(current)].rotation);
    if (trail.empty()) return SetText(replayLabel, "");
    const float end = trail.back().time;
    SetText(replayLabel, t < end ? "Replay " + Fixed(t, 2) + "s of " + trailTotal : "Replayed: " + trailTotal);
  }

  // The part of the road the replay shows now: the car, where it was a second ago and where it
  // goes in the next one and a half;
  // empty once the replay has ended a moment ago, when the view goes back to the cursor.
  Bounds ReplayBox() const {
    Bounds box;
    const float t = ReplayTime();
    if (trail.empty() || t > trail.back().time + 1.0f) return box;
    for (const PathPoint& p : trail)
      if (p.time >= t - 1.0f && p.time <= t + 1.5f) box.Encapsulate(Bounds::FromCenterSize(p.position, {10, 3, 10}));
    if (box.empty) box = Bounds::FromCenterSize(trail.back().position, {10, 3, 10});
    return box;
  }

  static std::string Awards(const RunVerdict& v) {
    const int earned = v.awards[0] + v.awards[1] + v.awards[2];
    return std::to_string(earned) + " of 3 awards";
  }

  void TestDrive() {
    const RoadEditor* e = editor.Get();
    if (!e) return;
    const RunVerdict v = Run(e->reference.vehicleIndex, e->reference.program);
    if (!v.error.empty()) return Say("Test drive: " + v.error);
    Say("Test drive: " + v.outcome + (v.failure.empty() ? "" : " (" + v.failure + ")") + " in " + v.time);
    StartReplay(v);
  }

  /// The typed program, driven on the road as edited with the reference solution's vehicle.
  void DriveTyped() {
    const RoadEditor* e = editor.Get();
    const TextInput* field = typed.Get();
    if (!e || !field) return;
    const TypedProgram read = ReadTypedProgram(field->Value(), content.programs);
    if (!read.error.empty()) return Say("Typed program: " + read.error);
    const RunVerdict v = Run(e->reference.vehicleIndex, read.text);
    if (!v.error.empty()) return Say("Typed program: " + v.error);
    Say("Typed program: " + v.outcome + (v.failure.empty() ? "" : " (" + v.failure + ")") + " in " + v.time + ", " +
        std::to_string(v.commands) + (v.commands == 1 ? " command, " : " commands, ") + Awards(v));
    StartReplay(v);
  }

  /// The typed program becomes the road's reference solution (one undoable edit).
  void TypedAsReference() {
    RoadEditor* e = editor.Get();
    const TextInput* field = typed.Get();
    if (!e || !field) return;
    const TypedProgram read = ReadTypedProgram(field->Value(), content.programs);
    if (!read.error.empty()) return Say("Typed program: " + read.error);
    e->EditFields([&](Road&, ReferenceSolutionContent& ref) { ref.program = read.text; });
    Say("The typed program is the reference solution now (" + std::to_string(read.commands) + " commands)");
  }

  void Check() {
    const RoadEditor* e = editor.Get();
    if (!e) return;
    const RunVerdict v = Run(e->reference.vehicleIndex, e->reference.program);
    if (!v.error.empty()) return Say("Check: " + v.error);
    const int earned = v.awards[0] + v.awards[1] + v.awards[2];
    std::string line = earned == 3 ? "Check passed: the reference solution earns all three awards"
                                   : "Check FAILED: the reference solution earns " + std::to_string(earned) + " of 3 awards";
    line += " (" + v.outcome + ", " + v.time + ")";
    Say(line);
  }

  /// A text field of the editor has the keyboard.
  bool Typing() const {
    if (const TextInput* f = typed.Get(); f && f->Focused()) return true;
    for (const FieldRowWidgets& row : rows)
      if (const TextInput* f = row.value.Get(); f && f->Focused()) return true;
    return false;
  }

  void Say(const std::string& line) {
    if (Text* t = status.Get()) t->text = line;
    Log::Info("Road editor: " + line);
  }

  // --- Mechanisms -------------------------------------------------------------------------

  // The catalogue shown follows the editor's documents (an edit, an undo, a redo).
  void ShowCatalogue() {
    const RoadEditor* e = editor.Get();
    if (!e || !e->documents || e->documents == shownDocuments) return;
    const GameContentRead read = ReadCatalogue(*e->documents, goalsText, content);
    shownDocuments = e->documents;
    if (!read.content) return Say(read.error);
    content.pieces = read.content->pieces;
    content.accessories = read.content->accessories;
  }

  /// The mechanisms of the piece at the cursor, then those of its accessory.
  std::vector<PlacedMechanism> AtCursor() const {
    std::vector<PlacedMechanism> out;
    const RoadEditor* e = editor.Get();
    const Road* r = e ? e->road.Get() : nullptr;
    if (!r || !e->ready) return out;
    const auto index = static_cast<std::size_t>(e->currentEditIndex);
    if (index < r->pieces.size()) out = MechanismsOf(content, false, r->pieces[index]);
    if (index < r->accessories.size() && r->accessories[index] >= 0) {
      const std::vector<PlacedMechanism> more = MechanismsOf(content, true, r->accessories[index]);
      out.insert(out.end(), more.begin(), more.end());
    }
    return out;
  }

  void StepMechanism(int dir) {
    const int count = static_cast<int>(AtCursor().size());
    if (count > 0) mechanism = ((mechanism + dir) % count + count) % count;
    firstRow = 0;
  }

  /// Scrolls the panel's rows by `dir` rows.
  void ScrollRows(int dir) { firstRow = std::max(0, firstRow + dir); }

  /// The selected mechanism and what panel row `row` edits of it, or nulls.
  struct RowTarget {
    std::optional<PlacedMechanism> mechanism;
    PanelRow row;
    const MechanismField* field = nullptr;
  };
  RowTarget TargetOf(int row) const {
    RowTarget target;
    const std::vector<PlacedMechanism> list = AtCursor();
    if (mechanism >= static_cast<int>(list.size())) return target;
    const PlacedMechanism& m = list[static_cast<std::size_t>(mechanism)];
    const std::vector<PanelRow> plan = PanelRows(m.mechanism);
    const int at = firstRow + row;
    if (row < 0 || at >= static_cast<int>(plan.size())) return target;
    target.mechanism = m;
    target.row = plan[static_cast<std::size_t>(at)];
    target.field = &MechanismFields(m.mechanism.kind)[target.row.field];
    return target;
  }

  /// Sets what panel row `row` edits to `value`: a field's value, a new entry of a list, or one
  /// of its entries. The loader judges it.
  void EditMechanismField(int row, const std::string& value) {
    const RowTarget target = TargetOf(row);
    if (!target.field) return;
    if (target.row.kind == PanelRow::Kind::Field) return SetField(target, row, value);
    // Enter lets go of the keyboard, so the row follows undo and redo again.
    if (TextInput* input = rows[static_cast<std::size_t>(row)].value.Get()) input->Blur();
    using Change = MechanismListChange::Kind;
    if (target.row.kind == PanelRow::Kind::AddEntry) {
      if (!value.empty()) EditList(target, {Change::Add, -1, value});
    } else if (value != FieldEntries(target.mechanism->mechanism, *target.field)[static_cast<std::size_t>(target.row.entry)]) {
      EditList(target, {Change::Change, target.row.entry, value});
    }
  }

  /// Removes the entry of a list that panel row `row` shows.
  void RemoveMechanismEntry(int row) {
    const RowTarget target = TargetOf(row);
    if (target.field && target.row.kind == PanelRow::Kind::Entry)
      EditList(target, {MechanismListChange::Kind::Remove, target.row.entry, {}});
  }

  // One change to a list, as one undoable edit.
  void EditList(const RowTarget& target, const MechanismListChange& change) {
    RoadEditor* e = editor.Get();
    if (!e || !e->documents) return;
    if (!startError.empty()) return Say("Refused: " + startError);
    const PlacedMechanism& m = *target.mechanism;
    MechanismEdit edit = EditMechanismList(*e->documents, m.place, *target.field, change, Beside(), content);
    if (!edit.documents) return Say("Refused: " + edit.error);
    const std::vector<std::string> before = FieldEntries(m.mechanism, *target.field);
    e->EditDocuments(std::move(*edit.documents));
    ShowCatalogue();
    const std::string what = target.field->key + " of " + m.partName + " (" + m.mechanism.kind + "): ";
    using Change = MechanismListChange::Kind;
    if (change.kind == Change::Add) {
      // The new entry comes into sight at the foot of the rows.
      std::vector<PanelRow> plan;
      for (const PlacedMechanism& now : AtCursor())
        if (now.place == m.place) plan = PanelRows(now.mechanism);
      int last = 0;
      for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i].field == target.row.field) last = static_cast<int>(i);
      firstRow = std::max(firstRow, last - static_cast<int>(rows.size()) + 1);
      return Say(what + "added \"" + change.entry + "\"");
    }
    const std::string old = before[static_cast<std::size_t>(change.index)];
    if (change.kind == Change::Remove) return Say(what + "removed \"" + old + "\"");
    Say(what + "\"" + old + "\" is now \"" + change.entry + "\"");
  }

  /// Sets the field that panel row `row` shows to `value`; the loader judges it.
  void SetField(const RowTarget& target, int row, const std::string& value) {
    RoadEditor* e = editor.Get();
    if (!e || !e->documents || !target.field) return;
    const PlacedMechanism& m = *target.mechanism;
    const MechanismField& field = *target.field;
    if (!startError.empty()) return Say("Refused: " + startError);
    // Enter sets the value and lets go of the keyboard, so the row follows undo and redo again.
    if (TextInput* input = rows[static_cast<std::size_t>(row)].value.Get()) input->Blur();
    if (value == FieldValue(m.mechanism, field)) return;
    MechanismEdit edit = SetMechanismField(*e->documents, m.place, field, value, Beside(), content);
    if (!edit.documents) {
      // The field shows the value that still holds.
      if (TextInput* input = rows[static_cast<std::size_t>(row)].value.Get()) input->SetValue(FieldValue(m.mechanism, field));
      return Say("Refused: " + edit.error);
    }
    e->EditDocuments(std::move(*edit.documents));
    ShowCatalogue();
    Say(field.Caption() + " of " + m.partName + " (" + m.mechanism.kind + ") is " + value);
  }

  /// The arrows of panel row `row`: a field steps; a list's + adds a choice it lacks; an entry
  /// steps round its choices.
  void StepMechanismField(int row, int dir) {
    const RowTarget target = TargetOf(row);
    if (!target.field) return;
    const PlacedMechanism& m = *target.mechanism;
    const MechanismField& field = *target.field;
    switch (target.row.kind) {
      case PanelRow::Kind::Field: return SetField(target, row, SteppedValue(content, m.place, m.mechanism, field, dir));
      case PanelRow::Kind::AddEntry: {
        const std::string next = UnlistedEntry(content, m, field);
        if (dir > 0 && !next.empty()) EditList(target, {MechanismListChange::Kind::Add, -1, next});
        return;
      }
      case PanelRow::Kind::Entry: {
        const std::string now = FieldEntries(m.mechanism, field)[static_cast<std::size_t>(target.row.entry)];
        return EditList(target, {MechanismListChange::Kind::Change, target.row.entry,
                                 SteppedEntry(content, m.place, field, now, dir)});
      }
    }
  }

  // How many roads of every pack use the catalogue entry (the edited road as it stands).
  int RoadsUsing(bool accessory, int owner) const {
    int count = 0;
    const RoadEditor* e = editor.Get();
    const Road* r = e ? e->road.Get() : nullptr;
    for (std::size_t p = 0; p < content.packs.size(); ++p)
      for (std::size_t i = 0; i < content.packs[p].roads.size(); ++i) {
        const bool edited = static_cast<int>(p) == pack && static_cast<int>(i) == road;
        const std::vector<int>& list = edited && r ? (accessory ? r->accessories : r->pieces)
                                                   : (accessory ? content.packs[p].roads[i].accessories
                                                                : content.packs[p].roads[i].pieces);
        count += std::find(list.begin(), list.end(), owner) != list.end();
      }
    return count;
  }

  void RefreshMechanisms() {
    const RoadEditor* e = editor.Get();
    const std::vector<PlacedMechanism> list = AtCursor();
    const int cursorNow = e ? e->currentEditIndex : -1;
    if (cursorNow != mechanismCursor) {
      mechanismCursor = cursorNow;
      mechanism = 0;
      firstRow = 0;
    }
    mechanism = std::clamp(mechanism, 0, std::max(0, static_cast<int>(list.size()) - 1));
    const PlacedMechanism* m = list.empty() ? nullptr : &list[static_cast<std::size_t>(mechanism)];
    SetText(mechanismTitle, m ? std::to_string(mechanism + 1) + "/" + std::to_string(list.size()) + "  " + m->partName
                              : "No mechanism on this piece");
    std::string owner;
    if (m) {
      const std::string name = m->place.accessory
                                   ? NameIn(content.accessories, m->place.owner, "?")
                                   : NameIn(content.pieces, m->place.owner, "?");
      const int used = RoadsUsing(m->place.accessory, m->place.owner);
      owner = m->mechanism.kind + std::string(m->place.accessory ? " of accessory \"" : " of piece \"") + name + "\", on " +
              std::to_string(used) + (used == 1 ? " road" : " roads");
    }
    SetText(mechanismOwner, owner);
    if (Button* b = previousMechanism.Get()) b->interactable = list.size() > 1;
    if (Button* b = nextMechanism.Get()) b->interactable = list.size() > 1;
    const std::vector<PanelRow> plan = m ? PanelRows(m->mechanism) : std::vector<PanelRow>{};
    const int count = static_cast<int>(plan.size());
    const int held = static_cast<int>(rows.size());
    firstRow = std::clamp(firstRow, 0, std::max(0, count - held));
    const bool scrolls = count > held;
    SetShown(rowsUp, scrolls);
    SetShown(rowsDown, scrolls);
    SetText(rowsShown, scrolls ? "rows " + std::to_string(firstRow + 1) + "-" + std::to_string(firstRow + held) + " of " +
                                     std::to_string(count)
                               : std::string());
    if (GameObject* o = rowsUp.Get())
      if (Button* b = o->GetComponent<Button>()) b->interactable = firstRow > 0;
    if (GameObject* o = rowsDown.Get())
      if (Button* b = o->GetComponent<Button>()) b->interactable = firstRow + held < count;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const FieldRowWidgets& row = rows[i];
      const std::size_t at = static_cast<std::size_t>(firstRow) + i;
      const bool shown = at < plan.size();
      SetShown(row.row, shown);
      if (!shown) continue;
      const MechanismField& f = MechanismFields(m->mechanism.kind)[plan[at].field];
      SetShown(row.remove, plan[at].kind == PanelRow::Kind::Entry);
      if (plan[at].kind != PanelRow::Kind::Field) {
        ShowListRow(row, *m, f, plan[at]);
        continue;
      }
      if (TextInput* input = row.value.Get()) input->placeholder.clear();
      SetText(row.caption, f.Caption());
      std::string range = f.Range();
      if (f.kind == MechanismFieldKind::Boolean) range = "true or false";
      if (f.kind == MechanismFieldKind::Choice)
        range = "one of " + std::to_string(FieldChoices(content, m->place, f).size());
      if (f.kind == MechanismFieldKind::Text) range = "text (Enter sets it)";
      SetText(row.range, range);
      if (TextInput* input = row.value.Get()) {
        input->interactable = f.kind == MechanismFieldKind::Number || f.kind == MechanismFieldKind::Integer ||
                              f.kind == MechanismFieldKind::Text;
        // A value being typed is left alone until it is set.
        const std::string value = FieldValue(m->mechanism, f);
        if (!input->Focused() && input->Value() != value) input->SetValue(value);
      }
      const bool arrows = f.kind != MechanismFieldKind::Text;
      if (Button* b = row.down.Get()) b->interactable = arrows;
      if (Button* b = row.up.Get()) b->interactable = arrows;
    }
  }

  // A list's adding row (its count, a name or number to type, + for one it lacks) or one of
  // its entries (typed over, stepped round its choices, x to remove it).
  void ShowListRow(const FieldRowWidgets& row, const PlacedMechanism& m, const MechanismField& f, const PanelRow& at) {
    const std::vector<std::string> entries = FieldEntries(m.mechanism, f);
    const bool adding = at.kind == PanelRow::Kind::AddEntry;
    const std::string count = std::to_string(entries.size());
    if (adding) {
      SetText(row.caption, f.key);
      const std::string none = f.key == "layers" ? "none: every layer" : "none";
      SetText(row.range, entries.empty() ? none : count + (entries.size() == 1 ? " entry" : " entries"));
    } else {
      SetText(row.caption, f.key + " " + std::to_string(at.entry + 1) + "/" + count);
      SetText(row.range, "");
    }
    const std::string value = adding ? std::string() : entries[static_cast<std::size_t>(at.entry)];
    if (TextInput* input = row.value.Get()) {
      input->interactable = true;
      input->placeholder = adding ? (f.entry == MechanismFieldKind::Integer ? "a layer, Enter adds it" : "a part, Enter adds it")
                                  : std::string();
      if (!input->Focused() && input->Value() != value) input->SetValue(value);
    }
    if (Button* b = row.down.Get()) b->interactable = !adding;
    if (Button* b = row.up.Get()) b->interactable = !adding || !UnlistedEntry(content, m, f).empty();
  }

  // --- Camera --------------------------------------------------------------------------------

  /// The part of the viewport the panels leave free.
  ViewportRect FreePart() const {
    glm::vec2 size{kCanvasWidth, kCanvasHeight};
    if (const RectTransform* c = canvas.Get(); c && c->sizeDelta.x > 0 && c->sizeDelta.y > 0) size = c->sizeDelta;
    return {kFreeLeft / size.x, kFreeBottom / size.y, (size.x - kFreeRight) / size.x, (size.y - kFreeTop) / size.y};
  }

  /// Keeps the cursor's piece and its neighbours framed in the free part of the screen: the
  /// camera follows the cursor at the offset that frames them from the fixed view angle.
  void Frame() {
    RoadEditor* e = editor.Get();
    const TrackBuilder* b = builder.Get();
    CamFollow* follow = e ? e->camScript.Get() : nullptr;
    GameObject* camObject = follow ? follow->camTransform.Get() : nullptr;
    Camera* cam = follow ? follow->thisCam.Get() : nullptr;
    const Road* r = e ? e->road.Get() : nullptr;
    GameObject* cursor = e ? e->cursor.Get() : nullptr;
    if (!e || !e->ready || !b || !camObject || !cam || !r || !cursor) return;
    Bounds box = ReplayBox();
    if (box.empty) {
      box = CursorNeighbourhood(*b, *r, e->currentEditIndex);
      if (box.empty) return;
      for (const MeshRenderer* marker : cursor->GetComponentsInChildren<MeshRenderer>()) box.Encapsulate(marker->WorldBounds());
    }
    const glm::quat view = ViewRotation();
    camObject->transform().SetRotation(view);
    follow->setRot = view;
    const glm::vec3 at = FramingPosition(box, view, cam->fieldOfView, cam->Aspect(), FreePart(), cam->nearClipPlane + 1.0f);
    follow->offset = at - cursor->transform().Position();
  }

  /// The editor looks down at the level screen's angle, from its side.
  glm::quat ViewRotation() const {
    const float pitch = std::clamp(content.track.camera.pitch, 35.0f, 75.0f);
    return glm::angleAxis(glm::radians(content.track.camera.yaw), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
  }

  void Refresh() {
    const RoadEditor* e = editor.Get();
    const Road* r = e ? e->road.Get() : nullptr;
    const TrackBuilder* b = builder.Get();
    if (Text* t = nameBox.Get()) {
      if (!e || !e->ready) {
        t->text = "Loading the road...";
      } else if (!r || r->pieces.empty()) {
        t->text = "The road is empty: press Return to add a piece";
      } else {
        const int piece = r->pieces[static_cast<std::size_t>(e->currentEditIndex)];
        const int accessory = e->currentEditIndex < static_cast<int>(r->accessories.size())
                                  ? r->accessories[static_cast<std::size_t>(e->currentEditIndex)]
                                  : -1;
        t->text = std::to_string(e->currentEditIndex + 1) + "/" + std::to_string(r->pieces.size()) + "  " +
                  e->CurrentPieceName() + " (" + std::to_string(piece) + ")  +  " +
                  NameIn(content.accessories, accessory, "no accessory");
      }
    }
    if (Text* t = title.Get()) {
      const RoadContent& form = content.packs[static_cast<std::size_t>(pack)].roads[static_cast<std::size_t>(road)];
      t->text = content.packs[static_cast<std::size_t>(pack)].packName + ": " + form.name +
                (e && e->Modified() ? "  (modified)" : "");
    }
    if (Text* t = palette.Get(); t && r && b && e && !r->pieces.empty()) {
      const int last = static_cast<int>(b->trackPieces.size()) - 1;
      const int kind = r->pieces[static_cast<std::size_t>(e->currentEditIndex)];
      std::string line;
      for (int d = -1; d <= 1; ++d) {
        const std::string name = NameIn(content.pieces, Ring(kind, d, 0, last), "?");
        line += d == 0 ? "[" + name + "]" : name;
        if (d < 1) line += "   ";
      }
      t->text = line;
    }
    if (r && e)
      for (std::size_t i = 0; i < values.size() && i < shows.size(); ++i)
        if (Text* t = values[i].Get()) t->text = shows[i](*r, e->reference);
    if (Text* t = program.Get(); t && e)
      t->text = Lines("Reference: " + (e->reference.program.empty() ? "(none)" : CommandListOf(e->reference.program, content.programs)),
                      kReferenceLine, 2);
    if (Button* u = undoButton.Get(); u && e) u->interactable = e->CanUndo();
    if (Button* u = redoButton.Get(); u && e) u->interactable = e->CanRedo();
    RefreshMechanisms();
  }

 private:
  std::vector<PathPoint> trail;
  std::string trailTotal;
  float trailStart = 0.0f;
  int trailRevision = -1;
  std::shared_ptr<const MechanismDocuments> shownDocuments;
  int mechanism = 0;
  int mechanismCursor = -1;
  int firstRow = 0;
};

void EditorScreen::Build(MainSceneBuild& b) {
  const EditorChoice choice = ChooseEditorRoad(b.content, start);
  GameObject* panel = b.ui.Panel("RoadEditorScreen", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  panel->AddComponent<CanvasHolder>()->fill = true;
  panel->SetActive(false);
  root = panel;
  if (!choice.error.empty()) return;
  TrackBuilder* builder = b.screen.level.builder;

  // The markers: a cone over the current piece, a disc where the next one attaches.
  auto marker = [&](const std::string& name, const char* shape, glm::vec3 size, glm::vec3 at, const char* finish) {
    GameObject* holder = GameObject::Create(name);
    PrimitiveContent p;
    p.shape = shape;
    p.size = size;
    p.sides = 16;
    GameObject* drawn = GameObject::Create(name + "Mesh", &holder->transform());
    drawn->AddComponent<MeshFilter>(std::make_shared<const Mesh>(PrimitiveMesh(p)));
    const auto material = b.screen.level.materials.find(finish);
    if (material != b.screen.level.materials.end())
      drawn->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{material->second});
    drawn->transform().SetLocalPosition(at);
    holder->SetActive(false);
    return holder;
  };
  GameObject* cursor = marker("EditorCursor", "cone", {1.2f, 2.0f, 1.2f}, {0, 3.5f, 0}, "goalzone");
  GameObject* endCursor = marker("EditorEndCursor", "cylinder", {3.0f, 0.3f, 3.0f}, {0, 0.4f, 0}, "zone");

  GameObject* editorObject = GameObject::Create("RoadEditor");
  editorObject->SetActive(false);
  RoadEditor* editor = editorObject->AddComponent<RoadEditor>();
  editor->trackBuilder = builder;
  editor->packToEdit = choice.pack;
  editor->roadToEdit = choice.road;
  editor->cursor = cursor;
  editor->endCursor = endCursor;
  editor->camScript = b.screen.runCamera;
  editor->gameUI = b.editorRoot ? &b.editorRoot->gameObject() : nullptr;
  const RoadContent& form = b.content.packs[static_cast<std::size_t>(choice.pack)].roads[static_cast<std::size_t>(choice.road)];
  editor->reference = form.reference;

  EditorSession* s = panel->AddComponent<EditorSession>();
  session = s;
  framing = b.screen.level.camera;
  s->editor = editor;
  s->builder = builder;
  s->content = b.content;
  s->folder = start.folder;
  s->pack = choice.pack;
  s->road = choice.road;
  editor->keyWentDown = [keys = Handle<EditorSession>(s)](std::string_view key) {
    const EditorSession* owner = keys.Get();
    return owner && owner->keys.count(std::string(key)) > 0;
  };

  Transform* top = b.Pinned(&panel->transform(), {0.5f, 1});
  Transform* p = &panel->transform();
  GameObject* box = b.ui.Box("PieceNameBox", top, {10, 680}, {340, 30}, kPanel, 6);
  s->nameBox = b.ui.Label("PieceName", &box->transform(), {8, 0}, {324, 30}, "", 13, kWhite);
  struct Group {
    const char* name;
    const char* caption;
    int first;
  };
  const Group groups[] = {{"normalPiecesButton", "Normal Pieces", RoadEditor::kNormalPieces},
                          {"blankPiecesButton", "Blank Pieces", RoadEditor::kBlankPieces},
                          {"walledPiecesButton", "Walled Pieces", RoadEditor::kWalledPieces},
                          {"obstaclePiecesButton", "Obstacle Pieces", RoadEditor::kObstaclePieces}};
  float x = 360;
  for (const Group& g : groups) {
    Button* button = b.ui.Action(g.name, top, {x, 680}, {140, 30}, g.caption, kButton, 14);
    button->onClick.AddBoundListener(editor, [first = g.first](RoadEditor& e) { e.SetType(first); });
    x += 148;
  }
  Button* undo = b.ui.Action("undoButton", top, {954, 680}, {70, 30}, "Undo", kButton, 14);
  undo->onClick.AddBoundListener(editor, [](RoadEditor& e) { e.Undo(); });
  undo->gameObject().AddComponent<FadeWhenDisabled>();
  s->undoButton = undo;
  Button* redo = b.ui.Action("redoButton", top, {1030, 680}, {70, 30}, "Redo", kButton, 14);
  redo->onClick.AddBoundListener(editor, [](RoadEditor& e) { e.Redo(); });
  redo->gameObject().AddComponent<FadeWhenDisabled>();
  s->redoButton = redo;
  Button* save = b.ui.Action("saveButton", top, {1106, 680}, {164, 30}, "Save", kGo, 14);
  save->onClick.AddBoundListener(s, [](EditorSession& es) { es.Save(); });

  // The road's own panel on the left: where the cursor is, the palette, the fields.
  GameObject* side = b.ui.Box("RoadPanel", p, {10, 170}, {400, 500}, kPanel, 10);
  Transform* r = &side->transform();
  s->title = b.ui.Label("RoadTitle", r, {12, 462}, {376, 30}, "", 16, kGold);
  s->palette = b.ui.Label("PiecePalette", r, {12, 432}, {376, 24}, "", 10, kMuted);
  struct Step {
    const char* name;
    const char* caption;
    std::function<void(RoadEditor&)> act;
  };
  const Step steps[] = {
      {"previousPieceButton", "< Piece", [](RoadEditor& e) { e.ChangeIndex(-1); }},
      {"nextPieceButton", "Piece >", [](RoadEditor& e) { e.ChangeIndex(1); }},
      {"kindDownButton", "Kind -", [](RoadEditor& e) { e.ChangeType(-1); }},
      {"kindUpButton", "Kind +", [](RoadEditor& e) { e.ChangeType(1); }},
      {"accessoryDownButton", "Extra -", [](RoadEditor& e) { e.ChangeAccessory(-1); }},
      {"accessoryUpButton", "Extra +", [](RoadEditor& e) { e.ChangeAccessory(1); }},
      {"deletePieceButton", "Delete", [](RoadEditor& e) { e.DeleteSection(); }},
  };
  for (int i = 0; i < 7; ++i) {
    const glm::vec2 at{12.0f + 96.0f * static_cast<float>(i % 4), 394.0f - 34.0f * static_cast<float>(i / 4)};
    Button* button = b.ui.Action(steps[i].name, r, at, {90, 28}, steps[i].caption, i == 6 ? kStop : kButton, 13);
    button->onClick.AddBoundListener(editor, [act = steps[i].act](RoadEditor& e) { act(e); });
  }

  // Each field: its caption, its value, and a step down and up (one undoable edit each).
  const GameContent* c = &s->content;
  struct FieldRow {
    const char* name;
    const char* caption;
    std::function<std::string(const Road&, const ReferenceSolutionContent&)> show;
    std::function<void(Road&, ReferenceSolutionContent&, int)> step;
  };
  const int vehicles = static_cast<int>(c->vehicles.vehicles.size());
  const int goalKinds = static_cast<int>(kGoalKindNames.size());
  const FieldRow rows[] = {
      {"goal", "Goal",
       [](const Road& road, const ReferenceSolutionContent&) {
         return road.levelGoal >= 0 && road.levelGoal < static_cast<int>(kGoalKindNames.size())
                    ? kGoalKindNames[static_cast<std::size_t>(road.levelGoal)]
                    : std::to_string(road.levelGoal);
       },
       [goalKinds](Road& road, ReferenceSolutionContent&, int d) { road.levelGoal = Ring(road.levelGoal, d, 0, goalKinds - 1); }},
      {"goalTime", "Goal time",
       [](const Road& road, const ReferenceSolutionContent&) { return Fixed(road.goalTime, 2) + " s"; },
       [](Road& road, ReferenceSolutionContent&, int d) {
         road.goalTime = std::max(0.0f, std::round((road.goalTime + 0.25f * static_cast<float>(d)) * 100.0f) / 100.0f);
       }},
      {"goalCommands", "Goal commands",
       [](const Road& road, const ReferenceSolutionContent&) { return std::to_string(std::lround(road.goalCommands)); },
       [](Road& road, ReferenceSolutionContent&, int d) {
         road.goalCommands = static_cast<float>(std::max(0L, std::lround(road.goalCommands) + d));
       }},
      {"forceVehicleType", "Forced vehicle",
       [c](const Road& road, const ReferenceSolutionContent&) { return NameIn(c->vehicles.vehicles, road.forceVehicleType, "any"); },
       [vehicles](Road& road, ReferenceSolutionContent&, int d) { road.forceVehicleType = Ring(road.forceVehicleType, d, -1, vehicles - 1); }},
      {"challengeTimerExtension", "Challenge extra",
       [](const Road& road, const ReferenceSolutionContent&) { return std::to_string(road.challengeTimerExtension) + " s"; },
       [](Road& road, ReferenceSolutionContent&, int d) { road.challengeTimerExtension = std::max(0, road.challengeTimerExtension + d); }},
      {"referenceVehicle", "Solution vehicle",
       [c](const Road&, const ReferenceSolutionContent& ref) { return NameIn(c->vehicles.vehicles, ref.vehicleIndex, "?"); },
       [vehicles](Road&, ReferenceSolutionContent& ref, int d) { ref.vehicleIndex = Ring(ref.vehicleIndex, d, 0, vehicles - 1); }},
  };
  float y = 316;
  for (const FieldRow& row : rows) {
    b.ui.Label(std::string(row.name) + "Caption", r, {12, y}, {150, 28}, row.caption, 14, kMuted);
    s->values.push_back(b.ui.Label(std::string(row.name) + "Value", r, {166, y}, {150, 28}, "", 14, kWhite));
    s->shows.push_back(row.show);
    for (int d : {-1, 1}) {
      Button* button = b.ui.Action(std::string(row.name) + (d < 0 ? "DownButton" : "UpButton"), r,
                                   {d < 0 ? 320.0f : 356.0f, y}, {32, 28}, d < 0 ? "-" : "+", kButton, 15);
      button->onClick.AddBoundListener(editor, [step = row.step, d](RoadEditor& e) {
        e.EditFields([&](Road& road, ReferenceSolutionContent& ref) { step(road, ref, d); });
      });
    }
    y -= 34;
  }
  s->program = b.ui.Label("ReferenceProgram", r, {12, y - 20}, {376, 44}, "", 11, kMuted);
  Button* drive = b.ui.Action("testDriveButton", r, {12, 52}, {184, 34}, "Test drive", kGo, 15);
  drive->onClick.AddBoundListener(s, [](EditorSession& es) { es.TestDrive(); });
  Button* check = b.ui.Action("checkButton", r, {204, 52}, {184, 34}, "Check", kButton, 15);
  check->onClick.AddBoundListener(s, [](EditorSession& es) { es.Check(); });
  b.ui.Label("EditorKeysHint", r, {12, 8}, {376, 36},
             "Return/Right Shift: piece   Up/Down: kind   Left/Right: extra   X: delete", 11, kMuted);
  GameObject* statusBox = b.ui.Box("EditorStatusBox", p, {420, 10}, {850, 34}, kPanel, 6);
  s->status = b.ui.Label("EditorStatus", &statusBox->transform(), {10, 0}, {830, 34}, "", 14, kWhite);

  // A text field of the editor's panels.
  auto field = [&](const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size, int fontSize) {
    GameObject* box = b.ui.Box(name, parent, at, size, kPanelLight, 4);
    TextInput* input = box->AddComponent<TextInput>();
    input->fontSize = fontSize;
    input->color = kWhite;
    return input;
  };

  // The typed program, driven on the road as edited beside the reference solution.
  GameObject* typedBox = b.ui.Box("TypedProgramPanel", p, {10, 10}, {400, 150}, kPanel, 10);
  Transform* t = &typedBox->transform();
  b.ui.Label("TypedProgramCaption", t, {12, 116}, {376, 26}, "Typed program", 14, kGold);
  TextInput* typed = field("typedProgram", t, {12, 72}, {376, 36}, 14);
  typed->maxLength = 400;
  typed->placeholder = "Forward 2, Left 66% 0.5, Brake 1";
  typed->onSubmit.AddBoundListener(s, [](EditorSession& es, std::string) { es.DriveTyped(); });
  s->typed = typed;
  Button* driveTyped = b.ui.Action("typedDriveButton", t, {12, 20}, {184, 36}, "Drive typed", kGo, 15);
  driveTyped->onClick.AddBoundListener(s, [](EditorSession& es) { es.DriveTyped(); });
  Button* typedReference = b.ui.Action("typedReferenceButton", t, {204, 20}, {184, 36}, "Make reference", kButton, 15);
  typedReference->onClick.AddBoundListener(s, [](EditorSession& es) { es.TypedAsReference(); });

  // The mechanisms of the piece at the cursor and of its accessory, one at a time, each field
  // with its bounds, a value that can be typed, and arrows that step it.
  // Held to the lower right, level with the road panel on the left at any window shape.
  Transform* right = b.Pinned(p, {1.0f, 0.0f});
  GameObject* mechanismBox = b.ui.Box("MechanismPanel", right, {kCanvasWidth - kFreeRight + 10, 54}, {310, 616}, kPanel, 10);
  Transform* m = &mechanismBox->transform();
  b.ui.Label("MechanismCaption", m, {12, 580}, {110, 28}, "Mechanisms", 16, kGold);
  Button* previous = b.ui.Action("previousMechanismButton", m, {12, 546}, {32, 28}, "<", kButton, 15);
  previous->onClick.AddBoundListener(s, [](EditorSession& es) { es.StepMechanism(-1); });
  previous->gameObject().AddComponent<FadeWhenDisabled>();
  s->previousMechanism = previous;
  s->mechanismTitle = b.ui.Label("MechanismTitle", m, {50, 546}, {210, 28}, "", 13, kWhite);
  Button* next = b.ui.Action("nextMechanismButton", m, {266, 546}, {32, 28}, ">", kButton, 15);
  next->onClick.AddBoundListener(s, [](EditorSession& es) { es.StepMechanism(1); });
  next->gameObject().AddComponent<FadeWhenDisabled>();
  s->nextMechanism = next;
  s->mechanismOwner = b.ui.Label("MechanismOwner", m, {12, 518}, {286, 24}, "", 11, kMuted);
  s->rowsShown = b.ui.Label("MechanismRows", m, {110, 580}, {110, 28}, "", 11, kMuted, {1.0f, 0.5f});
  for (const int dir : {-1, 1}) {
    Button* scroll = b.ui.Action(dir < 0 ? "mechanismRowsUpButton" : "mechanismRowsDownButton", m,
                                 {dir < 0 ? 228.0f : 266.0f, 582}, {32, 24}, dir < 0 ? "^" : "v", kButton, 14);
    scroll->onClick.AddBoundListener(s, [dir](EditorSession& es) { es.ScrollRows(dir); });
    scroll->gameObject().AddComponent<FadeWhenDisabled>();
    (dir < 0 ? s->rowsUp : s->rowsDown) = &scroll->gameObject();
    scroll->gameObject().SetActive(false);
  }
  for (int i = 0; i < kFieldRows; ++i) {
    const std::string name = "mechanismField" + std::to_string(i);
    GameObject* row = b.ui.Panel(name, m, {8, 462.0f - 52.0f * static_cast<float>(i)}, {294, 50});
    Transform* at = &row->transform();
    FieldRowWidgets widgets;
    widgets.row = row;
    widgets.caption = b.ui.Label(name + "Caption", at, {4, 28}, {150, 22}, "", 13, kWhite);
    widgets.range = b.ui.Label(name + "Range", at, {150, 28}, {140, 22}, "", 11, kMuted, {1.0f, 0.5f});
    Button* remove = b.ui.Action(name + "RemoveButton", at, {256, 28}, {34, 20}, "x", kButton, 13);
    remove->onClick.AddBoundListener(s, [i](EditorSession& es) { es.RemoveMechanismEntry(i); });
    widgets.remove = &remove->gameObject();
    remove->gameObject().SetActive(false);
    TextInput* value = field(name + "Value", at, {4, 0}, {206, 26}, 13);
    value->maxLength = 64;
    value->onSubmit.AddBoundListener(s, [i](EditorSession& es, std::string typedValue) { es.EditMechanismField(i, typedValue); });
    widgets.value = value;
    Button* down = b.ui.Action(name + "DownButton", at, {216, 0}, {34, 26}, "-", kButton, 15);
    down->onClick.AddBoundListener(s, [i](EditorSession& es) { es.StepMechanismField(i, -1); });
    down->gameObject().AddComponent<FadeWhenDisabled>();
    widgets.down = down;
    Button* up = b.ui.Action(name + "UpButton", at, {256, 0}, {34, 26}, "+", kButton, 15);
    up->onClick.AddBoundListener(s, [i](EditorSession& es) { es.StepMechanismField(i, 1); });
    up->gameObject().AddComponent<FadeWhenDisabled>();
    widgets.up = up;
    s->rows.push_back(widgets);
  }
  b.ui.Label("MechanismHint", m, {12, 8}, {286, 24}, "Enter sets a typed value; - and + step it; x removes", 10, kMuted);
  s->canvas = panel->GetComponent<RectTransform>();
  s->ReadCatalogueFiles();

  // The replay of the last drive: its dots, its car, and a line saying where it is.
  GameObject* trail = GameObject::Create("RunTrail");
  s->trailHolder = trail;
  if (const auto line = b.screen.level.materials.find("line"); line != b.screen.level.materials.end())
    s->dotMaterial = line->second;
  s->replayCar = marker("ReplayCar", "box", {1.8f, 1.2f, 4.0f}, {0, 0.6f, 0}, "goalzone");
  s->replayLabel = b.ui.Label("ReplayTime", t, {180, 116}, {208, 26}, "", 12, kGold, {1.0f, 0.5f});
}

EditorSession* EditorScreen::Session() const { return session.Get(); }

void EditorScreen::Show() {
  SetRootShown(true);
  EditorSession* s = session.Get();
  if (!s) return;
  RoadEditor* editor = s->editor.Get();
  if (!editor || editor->gameObject().ActiveSelf()) return;
  // The framing camera would take the view back from the cursor's follower.
  if (CamMoveToFit* fit = framing.Get()) fit->SetEnabled(false);
  editor->gameObject().SetActive(true);
}

bool EditorKeyDown(const std::string& sdlName, bool ctrl) {
  Screens* navigator = Screens::InMainScene();
  Screen* shown = navigator ? navigator->Current() : nullptr;
  if (!shown || shown->Name() != "editor") return false;
  auto* screen = dynamic_cast<EditorScreen*>(shown);
  EditorSession* s = screen ? screen->Session() : nullptr;
  if (!s) return true;
  RoadEditor* editor = s->editor.Get();
  if (ctrl) {
    if (!editor) return true;
    if (sdlName == "Z") editor->Undo();
    if (sdlName == "Y") editor->Redo();
    if (sdlName == "S") s->Save();
    return true;
  }
  // Keys typed into a field are the field's.
  if (s->Typing()) return true;
  s->keys.insert(sdlName);
  return true;
}

}  // namespace voltrix::screens
