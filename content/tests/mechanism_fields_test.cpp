// Editing the catalogue's mechanisms field by field: the fields' stated bounds are the loader's
// own, an edit the loader refuses changes nothing, and an accepted one reads back as set.
#include "content/mechanism_fields.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "content/content_json.h"

namespace voltrix {
namespace {

// The content is loaded once and shared by all tests of the suite. That holds only while the tests
// treat it as read-only: an edit comes back as new documents in its result, and a test that needs
// a changed copy makes its own.
class MechanismFieldsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Two views of the same files are kept: `content` is what the loader made of them, and
    // `documents` is the JSON that edits work on. Tests find a mechanism's place in the first and
    // use it to edit the second.
    const GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content) << read.error;
    content = new GameContent(*read.content);
    MechanismDocumentsRead docs = ReadMechanismDocuments(ContentFolder());
    ASSERT_TRUE(docs.documents) << docs.error;
    documents = new MechanismDocuments(*docs.documents);
    // Holds the goals and packs, which the edits don't touch but the loader needs in order to
    // judge a whole catalogue. Its pieces and accessories are left unset, because they come from
    // the documents being tested.
    others = new LevelTexts;
    others->goals = ReadContentFile(ContentFolder() / "goals.json").text;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ContentFolder() / "packs")) files.push_back(entry.path());
    // Directory order is not fixed, and a later test compares the packs read from these texts with
    // the loaded ones, so the order has to be settled here.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) others->packs.emplace_back(f.filename().string(), ReadContentFile(f).text);
  }
  // Runs once after the last test. Deleting a pointer that setup never filled is harmless, since
  // all three start as null.
  static void TearDownTestSuite() {
    delete content;
    delete documents;
    delete others;
  }

  // The catalogue as `edited` reads it.
  static GameContent Reread(const MechanismDocuments& edited) {
    // Works on a copy, so the shared texts never take on the pieces or accessories of one test.
    LevelTexts texts = *others;
    texts.pieces = PiecesText(edited);
    texts.accessories = AccessoriesText(edited);
    GameContentRead read = ParseLevelContent(texts, content->programs, content->vehicles);
    // The failure is recorded without ending the test, because a function that returns a value
    // can't use the fatal form. The caller then gets empty content.
    EXPECT_TRUE(read.content) << read.error;
    return read.content ? *read.content : GameContent{};
  }

  // Looks the owner up by name, so tests don't depend on its index, and gives its first mechanism
  // of the kind. The result is a copy of the loaded mechanism, together with the place that the
  // edit functions take.
  static PlacedMechanism Find(bool accessory, const std::string& owner, const std::string& kind) {
    const std::size_t owners = accessory ? content->accessories.size() : content->pieces.size();
    for (std::size_t i = 0; i < owners; ++i) {
      // The two catalogues are separate lists, so the same index means different things in each;
      // `accessory` picks which one is meant here and in the call below.
      if ((accessory ? content->accessories[i].name : content->pieces[i].name) != owner) continue;
      for (const PlacedMechanism& m : MechanismsOf(*content, accessory, static_cast<int>(i)))
        if (m.mechanism.kind == kind) return m;
    }
    // Fails the test but lets it go on with a default mechanism, so this message explains any
    // failures that follow.
    ADD_FAILURE() << "no " << kind << " on " << owner;
    return {};
  }

  // Matches the caption and not the JSON key. The numbers of a colour are separate fields, with
  // captions such as "emissionColor.g" and "emissionColor.b".
  static const MechanismField& FieldNamed(const std::string& kind, const std::string& caption) {
    for (const MechanismField& f : MechanismFields(kind))
      if (f.Caption() == caption) return f;
    ADD_FAILURE() << kind << " has no field " << caption;
    // Static, so that the reference returned after a failed search still refers to a living
    // object.
    static const MechanismField none;
    return none;
  }

  static GameContent* content;
  static MechanismDocuments* documents;
  static LevelTexts* others;
};

// Null until SetUpTestSuite has run, so nothing may read these while the program's other globals
// are being set up.
GameContent* MechanismFieldsTest::content = nullptr;
MechanismDocuments* MechanismFieldsTest::documents = nullptr;
LevelTexts* MechanismFieldsTest::others = nullptr;

TEST_F(MechanismFieldsTest, TheLiftsMechanismsAreListedWithTheirParts) {
  const auto lift = std::find_if(content->pieces.begin(), content->pieces.end(), [](const PieceContent& p) { return p.name == "Lift"; });
  ASSERT_NE(lift, content->pieces.end());
  // The distance from the start of the list is the owner's index, which is how MechanismsOf is
  // told which piece to list.
  const std::vector<PlacedMechanism> list = MechanismsOf(*content, false, static_cast<int>(lift - content->pieces.begin()));
  ASSERT_EQ(list.size(), 4u);
  // The order matters to other tests here, which take the Lift's first mechanism to be its
  // elevator.
  EXPECT_EQ(list[0].partName, "Platform");
  EXPECT_EQ(list[0].mechanism.kind, "elevator");
  EXPECT_EQ(list[1].mechanism.kind, "elevatorStopper");
  EXPECT_TRUE(MechanismsOf(*content, false, 0).empty()) << "a plain straight carries none";
  // An owner past the end of the list gives an empty list, not a failure.
  EXPECT_TRUE(MechanismsOf(*content, false, 9999).empty());
  for (const std::string& kind : kMechanismKinds) EXPECT_FALSE(MechanismFields(kind).empty()) << kind;
}

// Every bounded number of every kind the content ships: the bound itself (or a hair above an
// open one) is taken, a hair beyond it is refused by the loader, naming the field.
TEST_F(MechanismFieldsTest, StatedBoundsAreTheLoadersOwn) {
  // One mechanism of each kind is enough, as the bounds belong to the kind's fields. The set spans
  // both catalogues, so a kind met on a piece is not tried again on an accessory.
  std::set<std::string> kindsSeen;
  for (bool accessory : {false, true}) {
    const int owners = static_cast<int>(accessory ? content->accessories.size() : content->pieces.size());
    for (int owner = 0; owner < owners; ++owner) {
      for (const PlacedMechanism& m : MechanismsOf(*content, accessory, owner)) {
        // The insertion reports false when the kind was already there.
        if (!kindsSeen.insert(m.mechanism.kind).second) continue;
        for (const MechanismField& f : MechanismFields(m.mechanism.kind)) {
          SCOPED_TRACE(m.mechanism.kind + "." + f.Caption());
          if (f.kind != MechanismFieldKind::Number && f.kind != MechanismFieldKind::Integer) continue;
          // The smallest step tried across a bound: a whole number can only move by 1, and other
          // numbers move by 0.001.
          const float hair = f.kind == MechanismFieldKind::Integer ? 1.0f : 0.001f;
          // Edits take their value as text, so whole numbers are written without decimals;
          // "1.000000" would not do for an integer field. Every call starts from the shared
          // documents, so no trial builds on another.
          auto set = [&](float v) {
            const std::string text = f.kind == MechanismFieldKind::Integer ? std::to_string(static_cast<int>(v))
                                                                          : std::to_string(v);
            return SetMechanismField(*documents, m.place, f, text, *others, *content);
          };
          // An open bound is itself refused. For moveSpeed, above 0, 0.001 is taken and 0 refused.
          // For a closed bound of 0, 0 is taken and -0.001 refused. For iterationCount, whole and
          // above 0, 1 is taken and 0 refused. The field's own Allows must agree with the loader
          // on both sides.
          if (f.least) {
            const float inside = *f.least + (f.leastOpen ? hair : 0.0f);
            EXPECT_TRUE(f.Allows(inside));
            const MechanismEdit taken = set(inside);
            EXPECT_TRUE(taken.documents) << taken.error;
            const float outside = *f.least - (f.leastOpen ? 0.0f : hair);
            EXPECT_FALSE(f.Allows(outside));
            const MechanismEdit refused = set(outside);
            EXPECT_FALSE(refused.documents);
            // The error is searched for the key and not the caption, since the numbers of one
            // colour share a key.
            EXPECT_NE(refused.error.find(f.key), std::string::npos) << refused.error;
          }
          // Upper bounds have no open form: the bound itself is always taken. With a most of 1, 1
          // passes and 1.001 is refused.
          if (f.most) {
            EXPECT_TRUE(set(*f.most).documents);
            const MechanismEdit refused = set(*f.most + hair);
            EXPECT_FALSE(refused.documents);
            EXPECT_NE(refused.error.find(f.key), std::string::npos) << refused.error;
            EXPECT_FALSE(f.Allows(*f.most + hair));
          }
        }
      }
    }
  }
  // The loop tests only what it meets, so a kind without an example in the shipped content would
  // go untested unnoticed but for this count.
  EXPECT_EQ(kindsSeen.size(), kMechanismKinds.size()) << "the content ships every kind";
}

TEST_F(MechanismFieldsTest, AnAcceptedEditReadsBackAsSetAndTouchesNothingElse) {
  const PlacedMechanism& lift = Find(false, "Lift", "elevator");
  const MechanismEdit edit = SetMechanismField(*documents, lift.place, FieldNamed("elevator", "moveSpeed"), "3.5", *others, *content);
  ASSERT_TRUE(edit.documents) << edit.error;
  // An edit to a piece leaves the accessories document equal to the one it started from.
  EXPECT_TRUE(edit.documents->accessories == documents->accessories);
  // The edited documents go back through the loader, so the values compared below are what a later
  // load would give and not merely what the edit stored.
  const GameContent after = Reread(*edit.documents);
  const std::vector<PlacedMechanism> read = MechanismsOf(after, false, lift.place.owner);
  ASSERT_FALSE(read.empty());
  // An exact comparison is sound here, as 3.5 has an exact binary form.
  EXPECT_EQ(read[0].mechanism.moveSpeed, 3.5f);
  MechanismContent expected = lift.mechanism;
  expected.moveSpeed = 3.5f;
  EXPECT_EQ(FieldValue(read[0].mechanism, FieldNamed("elevator", "moveSpeed")), "3.5");
  EXPECT_EQ(read[0].mechanism.target, expected.target);
  EXPECT_EQ(read[0].mechanism.onVolume, expected.onVolume);
  // Equal only if the packs were handed over in the loader's order, hence the sorting in the
  // suite's setup.
  EXPECT_TRUE(after.packs == content->packs);

  // One number of a colour the file left to its default, and a field the file leaves out.
  const PlacedMechanism& beacon = Find(true, "Finish Zone", "blink");
  // Starts from the result of the lift's edit and not from the shared documents, so the speed
  // change is carried along and can be checked at the end.
  const MechanismEdit green = SetMechanismField(*edit.documents, beacon.place, FieldNamed("blink", "emissionColor.g"), "0.25", *others, *content);
  ASSERT_TRUE(green.documents) << green.error;
  // Continues the chain from the colour edit; `delayed` then holds all three changes.
  const MechanismEdit delayed = SetMechanismField(*green.documents, beacon.place, FieldNamed("blink", "delay"), "0.2", *others, *content);
  ASSERT_TRUE(delayed.documents) << delayed.error;
  const GameContent last = Reread(*delayed.documents);
  const std::vector<PlacedMechanism> beacons = MechanismsOf(last, true, beacon.place.owner);
  ASSERT_FALSE(beacons.empty());
  EXPECT_EQ(beacons[0].mechanism.emissionColor.g, 0.25f);
  // Setting green alone must leave red at the value it had by default, although the file gave no
  // colour to begin with.
  EXPECT_EQ(beacons[0].mechanism.emissionColor.r, beacon.mechanism.emissionColor.r);
  EXPECT_EQ(beacons[0].mechanism.delay, 0.2f);
  EXPECT_EQ(MechanismsOf(last, false, lift.place.owner)[0].mechanism.moveSpeed, 3.5f) << "edits add up";
}

TEST_F(MechanismFieldsTest, ValuesOfTheWrongKindAreRefusedNamingTheField) {
  const PlacedMechanism& lift = Find(false, "Lift", "elevator");
  const PlacedMechanism& exploder = Find(true, "Barrels", "exploder");
  const PlacedMechanism& spin = Find(true, "Spin Ball", "spinLimit");
  // Holds pointers to the three mechanisms above. They are temporaries bound to const references,
  // which keeps them alive to the end of the test.
  struct Case {
    const PlacedMechanism* m;
    std::string kind, caption, value, says;
  };
  // The rows cover text that can't be turned into the field's type as well as values of the right
  // type that break a rule, such as a speed of 0 or a target that is no piece. "inf" is refused
  // although a float could hold it, and "2.5" is refused for a whole number instead of being cut
  // to 2.
  const Case cases[] = {
      {&lift, "elevator", "moveSpeed", "fast", "is not a number"},
      {&lift, "elevator", "moveSpeed", "", "is not a number"},
      {&lift, "elevator", "moveSpeed", "inf", "is not a number"},
      {&lift, "elevator", "moveSpeed", "0", "moveSpeed: must be above 0"},
      {&lift, "elevator", "onVolume", "1.5", "onVolume: must not be above 1"},
      {&lift, "elevator", "target", "Nowhere", "which is no piece"},
      {&lift, "elevator", "forceZone", "Nothing", "forceZone"},
      {&spin, "spinLimit", "iterationCount", "2.5", "is not a whole number"},
      {&spin, "spinLimit", "maxAngularVelocity", "-3", "must be above 0"},
      {&exploder, "exploder", "keepRigid", "yes", "expected true or false"},
      {&exploder, "exploder", "flame", "nope", "no finish named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption + " = " + c.value);
    const MechanismEdit edit = SetMechanismField(*documents, c.m->place, FieldNamed(c.kind, c.caption), c.value, *others, *content);
    // A refusal carries no documents at all, so a caller can't go on with a half-made edit.
    EXPECT_FALSE(edit.documents);
    EXPECT_NE(edit.error.find(c.says), std::string::npos) << edit.error;
    // The error begins with the file that holds the mechanism, picked by whether its place is on
    // an accessory.
    EXPECT_EQ(edit.error.rfind(c.m->place.accessory ? "accessories.json: " : "pieces.json: ", 0), 0u) << edit.error;
  }
  // The owner stays valid and only the mechanism's index is out of range, so it is the place that
  // is refused and not the value, which would be accepted.
  MechanismPlace nowhere = lift.place;
  nowhere.mechanism = 99;
  EXPECT_NE(SetMechanismField(*documents, nowhere, FieldNamed("elevator", "moveSpeed"), "2", *others, *content).error.find("no such mechanism"),
            std::string::npos);
}

TEST_F(MechanismFieldsTest, ArrowsStepNumbersFlipBooleansAndGoRoundChoices) {
  const PlacedMechanism& lift = Find(false, "Lift", "elevator");
  const MechanismField& speed = FieldNamed("elevator", "moveSpeed");
  // The expected text is worked out by hand: one step is added, the sum is rounded to four
  // decimals, and FieldValue turns it into text as it does for display.
  EXPECT_EQ(SteppedValue(*content, lift.place, lift.mechanism, speed, 1), FieldValue([&] {
              MechanismContent m = lift.mechanism;
              m.moveSpeed = std::round((m.moveSpeed + speed.step) * 10000.0f) / 10000.0f;
              return m;
            }(), speed));
  // Changed in memory only. SteppedValue starts from the mechanism it is given and not from the
  // loaded one, so 0.7 steps to 0.8 whatever volume the file has.
  MechanismContent quiet = lift.mechanism;
  quiet.onVolume = 0.7f;
  EXPECT_EQ(SteppedValue(*content, lift.place, quiet, FieldNamed("elevator", "onVolume"), 1), "0.8") << "no float dust";
  const MechanismField& zone = FieldNamed("elevator", "forceZone");
  const std::vector<std::string> zones = FieldChoices(*content, lift.place, zone);
  EXPECT_NE(std::find(zones.begin(), zones.end(), lift.mechanism.forceZone), zones.end());
  const MechanismField& target = FieldNamed("elevator", "target");
  const std::vector<std::string> pieces = FieldChoices(*content, lift.place, target);
  // Every piece is offered as a target, whether or not it follows the lift on a road; that rule is
  // left to the loader when the edit is made.
  ASSERT_EQ(pieces.size(), content->pieces.size());
  std::string at = lift.mechanism.target;
  MechanismContent walked = lift.mechanism;
  // Each step starts from the previous result. With as many steps as there are choices, the walk
  // passes the end of the list once and must land where it began.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    walked.target = SteppedValue(*content, lift.place, walked, target, 1);
  }
  EXPECT_EQ(walked.target, at) << "a full round comes back";
  const PlacedMechanism& stopper = Find(false, "Lift", "elevatorStopper");
  // Only parts with an elevator are offered to a stopper, so of the Lift's parts just the platform
  // remains.
  EXPECT_EQ(FieldChoices(*content, stopper.place, FieldNamed("elevatorStopper", "elevator")),
            std::vector<std::string>{"Platform"});
  const PlacedMechanism& exploder = Find(true, "Barrels", "exploder");
  const MechanismField& rigid = FieldNamed("exploder", "keepRigid");
  // With two possible values, one step has to give the other.
  EXPECT_NE(SteppedValue(*content, exploder.place, exploder.mechanism, rigid, 1), FieldValue(exploder.mechanism, rigid));
}

// The lines of `after` that are not the same line of `before` (both split at line breaks).
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
  // Keeps what follows the last line break as a line of its own, even when it is empty: "a\nb\n"
  // gives "a", "b" and "". A line break gained or lost at the end of the file therefore counts
  // too.
  auto split = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find('\n', at)) != std::string::npos; at = next + 1) lines.push_back(text.substr(at, next - at));
    lines.push_back(text.substr(at));
    return lines;
  };
  const std::vector<std::string> a = split(before), b = split(after);
  std::vector<std::string> changed;
  // Lines are compared by position, so the result means something only when both texts have
  // equally many. A difference is reported here, and the loop below stops at the shorter text.
  EXPECT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) changed.push_back(b[i]);
  return changed;
}

TEST_F(MechanismFieldsTest, ASavedFieldChangesItsOwnLineOfTheFileAndNothingElse) {
  // The file's raw text is needed beside the parsed documents, since the JSON does not keep line
  // breaks and spacing.
  const std::string pieces = ReadContentFile(ContentFolder() / "pieces.json").text;
  const std::string accessories = ReadContentFile(ContentFolder() / "accessories.json").text;
  const PlacedMechanism& lift = Find(false, "Lift", "elevator");
  const MechanismEdit fast = SetMechanismField(*documents, lift.place, FieldNamed("elevator", "moveSpeed"), "6.6", *others, *content);
  ASSERT_TRUE(fast.documents) << fast.error;
  // Takes the file as it stands and the documents before and after, and carries only their
  // difference over into the text.
  const std::string text = CatalogueFileText(pieces, documents->pieces, fast.documents->pieces);
  const std::vector<std::string> changed = ChangedLines(pieces, text);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_NE(changed[0].find("\"moveSpeed\": 6.6"), std::string::npos) << changed[0];
  // With no difference between the two documents, the file's text comes back character for
  // character.
  EXPECT_EQ(CatalogueFileText(accessories, documents->accessories, fast.documents->accessories), accessories);

  // A field the file left out goes in after the mechanism's kind, on the kind's line; a colour
  // is written whole.
  const PlacedMechanism& beacon = Find(true, "Finish Zone", "blink");
  // The delay and the colour are edited one after the other, but both land on the line of the
  // mechanism's kind, so a single line is expected to differ.
  const MechanismEdit late = SetMechanismField(*documents, beacon.place, FieldNamed("blink", "delay"), "0.3", *others, *content);
  ASSERT_TRUE(late.documents) << late.error;
  const MechanismEdit blue = SetMechanismField(*late.documents, beacon.place, FieldNamed("blink", "emissionColor.b"), "0.6", *others, *content);
  ASSERT_TRUE(blue.documents) << blue.error;
  const std::string lamps = CatalogueFileText(accessories, documents->accessories, blue.documents->accessories);
  const std::vector<std::string> lines = ChangedLines(accessories, lamps);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"kind\": \"blink\", \"delay\": 0.3,"), std::string::npos) << lines[0];
  // Only blue was set. Red and green appear with their default of 0.55, because the file has no
  // way to give one number of a colour alone.
  EXPECT_NE(lines[0].find("\"emissionColor\": [0.55, 0.55, 0.6, 1"), std::string::npos) << lines[0];
  // The text itself is parsed and loaded again, which shows that the patched line is still valid
  // JSON and means what was asked.
  MechanismDocuments written = *documents;
  written.accessories = nlohmann::ordered_json::parse(lamps);
  EXPECT_EQ(MechanismsOf(Reread(written), true, beacon.place.owner)[0].mechanism.emissionColor.b, 0.6f);

  // Anything but a mechanism's values: the whole file as the writer writes it.
  nlohmann::ordered_json renamed = documents->pieces;
  // A piece's name lies outside the mechanisms, so no line is patched, and the result must equal
  // the writer's output for the whole document.
  renamed["pieces"][0]["name"] = "Renamed";
  EXPECT_EQ(CatalogueFileText(pieces, documents->pieces, renamed), WriteContentJson(renamed));
}

// A list's entries added, changed and removed one at a time, each judged by the loader: an entry
// naming a part the exploder lacks, or a layer past 31, is refused naming the entry, and a list
// left empty leaves the file.
TEST_F(MechanismFieldsTest, ListEntriesAreAddedChangedAndRemovedThroughTheLoader) {
  using Kind = MechanismListChange::Kind;
  const PlacedMechanism barrel = Find(true, "Barrels", "exploder");
  const PlacedMechanism trolley = Find(true, "Trolley", "exploder");
  const PlacedMechanism ball = Find(true, "Spin Ball", "exploder");
  const PlacedMechanism pole = Find(false, "Lift", "pole");
  // The cases below count on these starting lists. If the shipped content changes, the test stops
  // here with a clear reason instead of failing case by case.
  ASSERT_EQ(barrel.mechanism.disable, std::vector<std::string>{"Barrel Band"});
  ASSERT_EQ(trolley.mechanism.disable, std::vector<std::string>{"Trolley Load"});
  ASSERT_TRUE(ball.mechanism.disable.empty());
  ASSERT_TRUE(pole.mechanism.layers.empty());
  // The changes run in order, each on the result of the one before. A case either names the
  // entries left at the end or the words of the last refusal.
  struct Case {
    const PlacedMechanism* m;
    std::string key;
    std::vector<MechanismListChange> changes;
    std::vector<std::string> entries;  // after, when every change is taken
    std::string refused;               // what the last change's refusal says, otherwise
  };
  // Traced: the pole's empty list takes "3", then "0", and changing entry 1 to "31" leaves "3",
  // "31". The trolley's "Trolley Load" gains "Trolley Rail", and removing entry 0 leaves only the
  // rail. An added entry carries index -1 and is refused under the index it would have had: [1] on
  // the barrel, which has one entry, and [0] on the ball, which has none. A part of another
  // accessory counts as no child part.
  const Case cases[] = {
      {&barrel, "disable", {{Kind::Remove, 0, ""}}, {}, ""},
      {&trolley, "disable", {{Kind::Add, -1, "Trolley Rail"}, {Kind::Add, -1, "Mount FL"}},
       {"Trolley Load", "Trolley Rail", "Mount FL"}, ""},
      {&trolley, "disable", {{Kind::Add, -1, "Trolley Rail"}, {Kind::Remove, 0, ""}}, {"Trolley Rail"}, ""},
      {&trolley, "disable", {{Kind::Change, 0, "Trolley Rail"}}, {"Trolley Rail"}, ""},
      {&ball, "disable", {{Kind::Add, -1, "Ball Stripe"}}, {"Ball Stripe"}, ""},
      {&barrel, "disable", {{Kind::Change, 0, "Barrel Hoop"}}, {}, "disable[0]: no child part \"Barrel Hoop\""},
      {&barrel, "disable", {{Kind::Add, -1, "Trolley Load"}}, {}, "disable[1]: no child part \"Trolley Load\""},
      {&ball, "disable", {{Kind::Add, -1, "Spin Ball"}}, {}, "disable[0]: no child part \"Spin Ball\""},
      {&barrel, "disable", {{Kind::Add, -1, ""}}, {}, "disable[1]: an entry needs a name"},
      {&barrel, "disable", {{Kind::Remove, 1, ""}}, {}, "disable[1]: no such entry"},
      {&ball, "disable", {{Kind::Change, 0, "Ball Stripe"}}, {}, "disable[0]: no such entry"},
      {&pole, "layers", {{Kind::Add, -1, "3"}, {Kind::Add, -1, "0"}, {Kind::Change, 1, "31"}}, {"3", "31"}, ""},
      {&pole, "layers", {{Kind::Add, -1, "3"}, {Kind::Remove, 0, ""}}, {}, ""},
      {&pole, "layers", {{Kind::Add, -1, "32"}}, {}, "layers[0]: expected a layer from 0 to 31"},
      {&pole, "layers", {{Kind::Add, -1, "-1"}}, {}, "layers[0]: expected a layer from 0 to 31"},
      {&pole, "layers", {{Kind::Add, -1, "two"}}, {}, "layers[0]: \"two\" is not a whole number"},
      {&pole, "layers", {{Kind::Add, -1, "2.5"}}, {}, "\"2.5\" is not a whole number"},
  };
  for (const Case& c : cases) {
    const MechanismField& field = FieldNamed(c.m->mechanism.kind, c.key);
    // The case's number is its distance from the start of the array, which works because `c`
    // refers to the element itself and is no copy.
    SCOPED_TRACE(c.key + " case " + std::to_string(&c - cases));
    // Every case starts again from the shipped lists, whatever the case before it did.
    MechanismDocuments at = *documents;
    MechanismEdit edit;
    for (const MechanismListChange& change : c.changes) {
      edit = EditMechanismList(at, c.m->place, field, change, *others, *content);
      // Stops at the first refusal, leaving `edit` with its error and `at` with the last accepted
      // documents.
      if (!edit.documents) break;
      at = *edit.documents;
    }
    if (!c.refused.empty()) {
      EXPECT_FALSE(edit.documents);
      EXPECT_NE(edit.error.find(c.refused), std::string::npos) << edit.error;
      // List edits name the file in front just as edits of single fields do.
      EXPECT_EQ(edit.error.rfind(c.m->place.accessory ? "accessories.json: " : "pieces.json: ", 0), 0u) << edit.error;
      continue;
    }
    ASSERT_TRUE(edit.documents) << edit.error;
    const std::vector<PlacedMechanism> read = MechanismsOf(Reread(at), c.m->place.accessory, c.m->place.owner);
    // An owner can carry several mechanisms, so the edited one is found by its place and not taken
    // as the first.
    const auto same = std::find_if(read.begin(), read.end(), [&](const PlacedMechanism& m) { return m.place == c.m->place; });
    ASSERT_NE(same, read.end());
    // Entries are compared as text for names and layers alike, so one table serves both kinds of
    // list.
    EXPECT_EQ(FieldEntries(same->mechanism, field), c.entries);
    const nlohmann::ordered_json& root = c.m->place.accessory ? at.accessories : at.pieces;
    EXPECT_EQ(root.dump().find("\"" + c.key + "\": []"), std::string::npos) << "an empty list leaves the file";
  }
}

// What the rows show and what + and the arrows offer: the exploder's own parts, the 32 layers.
TEST_F(MechanismFieldsTest, ListEntriesStepRoundTheirChoicesAndPlusOffersAnUnlistedOne) {
  const PlacedMechanism trolley = Find(true, "Trolley", "exploder");
  const PlacedMechanism barrel = Find(true, "Barrels", "exploder");
  const PlacedMechanism pole = Find(false, "Lift", "pole");
  const MechanismField& disable = FieldNamed("exploder", "disable");
  const MechanismField& layers = FieldNamed("pole", "layers");
  // The order of the choices matters: stepping walks along it, and the entry offered for adding is
  // taken from it.
  const std::vector<std::string> parts = FieldChoices(*content, trolley.place, disable);
  ASSERT_GE(parts.size(), 3u);
  EXPECT_EQ(parts[0], "Trolley Rail");
  // The trolley already lists "Trolley Load", so the first choice that is not in its list is
  // offered.
  EXPECT_EQ(UnlistedEntry(*content, trolley, disable), "Trolley Rail");
  EXPECT_EQ(UnlistedEntry(*content, barrel, disable), "") << "the barrel hides its only part already";
  EXPECT_EQ(FieldValue(barrel.mechanism, disable), "Barrel Band");
  // Stepping forward gives the next choice, and stepping back from the first wraps to the last. An
  // entry that is no longer among the choices, such as "Gone", starts over at the first.
  EXPECT_EQ(SteppedEntry(*content, trolley.place, disable, parts[0], 1), parts[1]);
  EXPECT_EQ(SteppedEntry(*content, trolley.place, disable, parts[0], -1), parts.back());
  EXPECT_EQ(SteppedEntry(*content, trolley.place, disable, "Gone", 1), parts[0]);
  // Layers run from 0 to 31 and wrap the same way: one past 31 is 0.
  EXPECT_EQ(FieldChoices(*content, pole.place, layers).size(), 32u);
  EXPECT_EQ(SteppedEntry(*content, pole.place, layers, "31", 1), "0");
  EXPECT_EQ(SteppedEntry(*content, pole.place, layers, "4", -1), "3");
  // A list made up in memory. Entries 0 and 1 are taken, so 2 is the first free layer, although 5
  // is listed as well.
  MechanismContent layered = pole.mechanism;
  layered.layers = {0, 1, 5};
  EXPECT_EQ(FieldValue(layered, layers), "0, 1, 5");
  EXPECT_EQ(UnlistedEntry(*content, {pole.place, pole.partName, layered}, layers), "2");
  EXPECT_FALSE(SetMechanismField(*documents, pole.place, layers, "1, 2", *others, *content).documents)
      << "a list is not typed whole";
}

// Saved, a list edit changes its own lines of the file: a new list goes after the kind, a list
// taken out goes with its comma, and an undone edit saves the file as it was.
TEST_F(MechanismFieldsTest, ASavedListChangesOnlyItsOwnLinesAndAnUndoneOneNone) {
  using Kind = MechanismListChange::Kind;
  const std::string accessories = ReadContentFile(ContentFolder() / "accessories.json").text;
  const PlacedMechanism barrel = Find(true, "Barrels", "exploder");
  const PlacedMechanism ball = Find(true, "Spin Ball", "exploder");
  const MechanismField& disable = FieldNamed("exploder", "disable");
  // Takes out the barrel's only entry, so its list goes from the file altogether.
  const MechanismEdit gone = EditMechanismList(*documents, barrel.place, disable, {Kind::Remove, 0, ""}, *others, *content);
  ASSERT_TRUE(gone.documents) << gone.error;
  // Builds on the removal, so a single save has to take one list out and put another in.
  const MechanismEdit added = EditMechanismList(*gone.documents, ball.place, disable, {Kind::Add, -1, "Ball Stripe"}, *others, *content);
  ASSERT_TRUE(added.documents) << added.error;
  // Compared with the shipped documents and not with the step between, so both edits reach the
  // text.
  const std::string text = CatalogueFileText(accessories, documents->accessories, added.documents->accessories);
  EXPECT_NE(text, WriteContentJson(added.documents->accessories)) << "the file keeps its own layout";
  MechanismDocuments written = *documents;
  written.accessories = nlohmann::ordered_json::parse(text);
  const GameContent after = Reread(written);
  // The saved text is loaded again, so the missing list is seen to read as an empty one.
  EXPECT_TRUE(MechanismsOf(after, true, barrel.place.owner)[0].mechanism.disable.empty());
  // The ball carries more than its exploder, so the right mechanism is picked by its place.
  for (const PlacedMechanism& m : MechanismsOf(after, true, ball.place.owner)) {
    if (m.place == ball.place) {
      EXPECT_EQ(m.mechanism.disable, std::vector<std::string>{"Ball Stripe"});
    }
  }
  // Three lines of the barrel's list went; the ball's exploder took its new list on its kind's line.
  const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  // The new list adds no line break of its own, so the whole difference comes from the barrel's
  // list.
  EXPECT_EQ(lines(accessories) - lines(text), 3);
  EXPECT_NE(text.find("\"kind\": \"exploder\", \"disable\": [\"Ball Stripe\"],"), std::string::npos);
  // The entry put back as it was, the file is written as it stands.
  const MechanismEdit back = EditMechanismList(*gone.documents, barrel.place, disable, {Kind::Add, -1, "Barrel Band"}, *others, *content);
  ASSERT_TRUE(back.documents) << back.error;
  // The removed list is absent from `gone`, yet the file returns exactly as it was, original
  // layout included, because the comparison is by value with the shipped documents.
  EXPECT_EQ(CatalogueFileText(accessories, documents->accessories, back.documents->accessories), accessories);
}

TEST_F(MechanismFieldsTest, BoundsReadAsADesignerWouldSayThem) {
  // The wording follows the bounds: an open lower bound reads "above", a closed one without an
  // upper limit reads "or more", and two bounds read as a span.
  EXPECT_EQ(FieldNamed("elevator", "moveSpeed").Range(), "above 0");
  EXPECT_EQ(FieldNamed("elevator", "forceAmount").Range(), "0 or more");
  EXPECT_EQ(FieldNamed("elevator", "offVolume").Range(), "0 to 1");
  // Whole-number fields say so before their bound, so "above 0" here means 1 at the least.
  EXPECT_EQ(FieldNamed("spinLimit", "iterationCount").Range(), "whole, above 0");
  EXPECT_EQ(FieldNamed("joint", "axis.y").Range(), "");
  // One number of a colour has a range of its own, here the alpha.
  EXPECT_EQ(FieldNamed("enemySpawner", "zoneColor.a").Range(), "0 to 1");
}

}  // namespace
}  // namespace voltrix
