#pragma once
// The level mechanisms of the catalogue as a designer edits them: where each one sits (a part of
// a piece or of an accessory), the fields of each kind with the widget that fits them and the
// bounds the loader holds them to, and field edits made in the catalogue files' own documents.
// An edit is judged by reading the whole content again through the loader: what it refuses is
// given back with its sentence and nothing changes, so the loader stays the one rule.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/content_loader.h"

namespace voltrix {

/// The two catalogue files that hold mechanisms, as documents in their own key order.
struct MechanismDocuments {
  nlohmann::ordered_json pieces;
  nlohmann::ordered_json accessories;
  friend bool operator==(const MechanismDocuments&, const MechanismDocuments&) = default;
};

/// Where one mechanism sits: piece or accessory `owner` of the catalogue, on the part reached
/// through `part` (parts[part[0]].children[part[1]]...), the `mechanism`-th of that part's list.
struct MechanismPlace {
  bool accessory = false;
  int owner = 0;
  std::vector<int> part;
  int mechanism = 0;
  friend bool operator==(const MechanismPlace&, const MechanismPlace&) = default;
};

/// A mechanism of the catalogue with the part that carries it.
struct PlacedMechanism {
  MechanismPlace place;
  std::string partName;
  MechanismContent mechanism;
};

/// The mechanisms of piece (or accessory) `owner`, in file order, each part before its children.
std::vector<PlacedMechanism> MechanismsOf(const GameContent& content, bool accessory, int owner);

/// The widget a field wants.
enum class MechanismFieldKind {
  /// A decimal number (one number of a vector or a colour when `component` is 0 or more).
  Number,
  /// A whole number.
  Integer,
  Boolean,
  /// One name of a list the content gives (FieldChoices).
  Choice,
  /// Free text.
  Text,
  /// A list of entries, each of `entry`'s kind: whole numbers within the bounds, or names.
  List,
};

/// One editable field of a mechanism kind.
struct MechanismField {
  /// The key in the file, and the number of a vector or colour it is (-1 for a whole value).
  std::string key;
  int component = -1;
  MechanismFieldKind kind = MechanismFieldKind::Number;
  /// The loader's bounds for numbers: each absent, held (the bound itself allowed) or open.
  std::optional<float> least;
  bool leastOpen = false;
  std::optional<float> most;
  /// One step of the field's arrows.
  float step = 1.0f;
  /// What one entry of a List is (Integer within the bounds, or Choice).
  MechanismFieldKind entry = MechanismFieldKind::Text;
  /// "moveSpeed", "emissionColor.g".
  std::string Caption() const;
  /// The bounds in words: "above 0", "0 to 1", "whole, above 0"; empty for none.
  std::string Range() const;
  /// Whether `value` lies within the bounds.
  bool Allows(float value) const;
};

/// The editable fields of a kind, in the order the loader reads them; lists (a pole's layers, an
/// exploder's hidden parts) come last, so the rows of the other fields keep their places.
const std::vector<MechanismField>& MechanismFields(const std::string& kind);

/// The names a Choice field (or an entry of a List) may take for the mechanism at `place`: piece
/// names for an elevator's target, the platform's box or trigger children for its zone, the parts
/// with an elevator for a stopper, finish names for a flame or a zone's finish, the exploder's
/// parts under it for its hidden parts, the layers 0 to 31 for a pole's.
std::vector<std::string> FieldChoices(const GameContent& content, const MechanismPlace& place,
                                      const MechanismField& field);

/// The field's value as the editor shows it (numbers in their shortest form, "true"/"false",
/// a list's entries joined by ", ").
std::string FieldValue(const MechanismContent& mechanism, const MechanismField& field);

/// The entries of a List field as the editor shows them, in file order (empty for other kinds).
std::vector<std::string> FieldEntries(const MechanismContent& mechanism, const MechanismField& field);

/// The entry one step of the arrows away from `entry` (`dir` -1 or 1), round the field's choices.
std::string SteppedEntry(const GameContent& content, const MechanismPlace& place, const MechanismField& field,
                         const std::string& entry, int dir);

/// The first choice the list does not hold yet, what + adds; empty when it holds them all.
std::string UnlistedEntry(const GameContent& content, const PlacedMechanism& mechanism, const MechanismField& field);

/// The value one step of the arrows away (`dir` -1 or 1): numbers by `step`, booleans flipped,
/// choices round their list; for text, the value as it is.
std::string SteppedValue(const GameContent& content, const MechanismPlace& place, const MechanismContent& mechanism,
                         const MechanismField& field, int dir);

/// The documents of the catalogue files in `folder`, or the sentence saying why not.
struct MechanismDocumentsRead {
  std::optional<MechanismDocuments> documents;
  std::string error;
};
[[nodiscard]] MechanismDocumentsRead ReadMechanismDocuments(const std::filesystem::path& folder);

/// The catalogue files' texts for `documents`, as the writer writes them.
std::string PiecesText(const MechanismDocuments& documents);
std::string AccessoriesText(const MechanismDocuments& documents);

/// The text to write for a catalogue file whose document went from `saved` (as read from
/// `original`) to `edited`. When the two differ only in values of mechanisms, `original` with
/// just those values rewritten (a new field goes after its mechanism's kind, a field taken out
/// goes with its comma), so a diff of the
/// file shows the edit and nothing else; otherwise, or should that text not read as `edited`,
/// the whole document as the writer writes it.
std::string CatalogueFileText(const std::string& original, const nlohmann::ordered_json& saved,
                              const nlohmann::ordered_json& edited);

/// An edit: the documents with the field set, or the sentence refusing the value.
struct MechanismEdit {
  std::optional<MechanismDocuments> documents;
  std::string error;
};

/// Sets the field of the mechanism at `place` to the typed `value` in a copy of `documents`,
/// and reads the content again: `others` are the level texts beside the catalogue (goals.json
/// and every pack file, the edited pack as it stands), `content` gives the programs and vehicles.
/// A value that is not of the field's kind, or that the loader refuses, is refused with the
/// loader's own sentence (file, object, field).
[[nodiscard]] MechanismEdit SetMechanismField(const MechanismDocuments& documents, const MechanismPlace& place,
                                              const MechanismField& field, const std::string& value,
                                              const LevelTexts& others, const GameContent& content);

/// One change to a List field: an entry added at its end, the `index`-th removed, or the
/// `index`-th changed to `entry`.
struct MechanismListChange {
  enum class Kind { Add, Remove, Change };
  Kind kind = Kind::Add;
  int index = -1;
  std::string entry;
};

/// Applies `change` to the List field of the mechanism at `place` in a copy of `documents` and
/// reads the content again, as SetMechanismField does: an entry that is not of the list's kind,
/// or that the loader refuses (a part that is not there, a layer out of range), is refused with
/// the loader's sentence naming it. A list left empty is taken out of the file (its default).
[[nodiscard]] MechanismEdit EditMechanismList(const MechanismDocuments& documents, const MechanismPlace& place,
                                              const MechanismField& field, const MechanismListChange& change,
                                              const LevelTexts& others, const GameContent& content);

/// The catalogue (pieces, accessories, goal kinds and the track's settings) read from
/// `documents` alone, with no pack: what the editor shows of the mechanisms after an edit or
/// an undo. The sentence of the first problem otherwise.
[[nodiscard]] GameContentRead ReadCatalogue(const MechanismDocuments& documents, const std::string& goalsText,
                                            const GameContent& content);

}  // namespace voltrix
