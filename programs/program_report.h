#pragma once
// The report of `voltrix-sim program --text TEXT`: how the game reads a program text.
#include <string>
#include <string_view>

namespace voltrix {

/// Reads `text` as the game reads program text and describes the result as one JSON object:
/// {"commands": [{"type":0,"amount":1,"time":3,"programType":0}, ...], "text": "<the commands
/// written back as program text>", "error": null or "<what stopped the read, and at which
/// piece>"}. Numbers are in the program text's own general form, so the digits match the text.
/// Never fails: a text that stops the read still gives the commands read before the stop.
std::string ProgramReport(std::string_view text);

}  // namespace voltrix
