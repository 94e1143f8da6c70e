#pragma once
// Starting the desktop's own programs (the opener, the user's service manager) from an argument
// vector, never through a shell, so no text the game passes can become a command.
#include <string>
#include <vector>

namespace voltrix {

/// Runs `argv` (argv[0] looked up on PATH), its output discarded, and waits for it. The exit
/// status, or -1 when it could not be started or did not exit normally.
[[nodiscard]] int RunProgram(const std::vector<std::string>& argv);

/// Starts `argv` and does not wait for it (it is reaped in the background). False when it could
/// not be started.
[[nodiscard]] bool StartProgram(const std::vector<std::string>& argv);

}  // namespace voltrix
