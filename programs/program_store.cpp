/*
 * Passes program and solution texts between the game and the preference store, turning a failed
 * write into an error log line.
 */
#include "programs/program_store.h"

#include "platform/prefs/prefs.h"
#include "platform/util/log.h"

namespace voltrix {

std::string ReadProgramText(std::string_view key) { return Prefs().GetString(key); }

void StoreProgramText(std::string_view key, std::string_view text) {
  if (!Prefs().SetString(key, text))
    Log::Error("Could not save \"" + std::string(key) + "\" durably; it may be lost");
}

}  // namespace voltrix
