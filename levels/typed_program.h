#pragma once
// Programs a level designer types into the road editor to test-drive a road: either program text
// as the game stores it ("0,1,2,0:1,-0.66,0.5,2:") or a command list in words, one command per
// item, items split by "," ";" or line breaks:
//
//   Forward 2, Left 66% 0.5, Brake 1s
//
// An item is a command type's name (any case), for a type with a strength one of 33%, 66% or
// 100% (100% when left out), and the seconds it lasts ("2" or "2s"). Either form must give
// commands the game's program editor could make: a type of the table at one of its strengths,
// lasting above 0 and at most the longest command time.
#include <string>
#include <string_view>

#include "content/program_content.h"

namespace voltrix {

/// What a typed program reads as: its program text and command count, or the sentence naming
/// the command that is wrong.
struct TypedProgram {
  std::string text;
  int commands = 0;
  std::string error;
};
[[nodiscard]] TypedProgram ReadTypedProgram(std::string_view typed, const ProgramContent& programs);

/// The command list of program text in words ("Forward 100% 2s, Left 66% 0.5s"), which
/// ReadTypedProgram reads back to the same text; the text itself when it is not the editor's.
std::string CommandListOf(std::string_view programText, const ProgramContent& programs);

}  // namespace voltrix
