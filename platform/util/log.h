#pragma once
// The developer log: short sentences for whoever debugs the game, never shown to the player.
//
// Each message becomes one line. On stderr it reads "Warning: <message>"; in the log file
// (DataFolder()/voltrix.log by default) the same line follows a UTC timestamp, as in
// "2024-05-01T12:34:56.789Z Warning: <message>", so lines from several runs can be told apart.
// Control characters in a message (a newline from a library's error text) become spaces, so a
// message never spans lines. Logging never throws and never stops the game: a log file that
// cannot be opened or written is reported once, as a warning, and the log carries on without it.
// Safe to call from any thread. Never log secrets.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace voltrix {

/// How serious a log line is.
enum class LogLevel { Info, Warning, Error };

/// A logged line as a LogCapture records it (without timestamp).
struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string message;
};

/// The level's word as the log writes it: "Info", "Warning" or "Error".
std::string_view LogLevelWord(LogLevel level);

/// Writes developer log lines to stderr and to the log file.
class Log {
 public:
  /// Something worth knowing ("Destroying current vehicle").
  static void Info(std::string_view message);
  /// Something went wrong and the game carried on (a missing optional device, a reset store).
  static void Warning(std::string_view message);
  /// Something went wrong that loses the player something or should never happen.
  static void Error(std::string_view message);
  /// A line at the given level.
  static void Write(LogLevel level, std::string_view message);

  /// Appends lines to `file` from now on, creating its folder when the first line is written; an
  /// empty path writes no file. Until this is called the file is DataFolder()/voltrix.log.
  static void SetFile(std::filesystem::path file);
  /// Goes back to the default file, DataFolder()/voltrix.log, resolved when the next line is
  /// written (so a changed XDG_DATA_HOME takes effect).
  static void UseDefaultFile();
  /// The file lines are appended to (empty when there is none).
  static std::filesystem::path File();
  /// Whether lines also go to stderr (on by default; tests turn it off to keep output quiet).
  static void SetStderr(bool enabled);
};

/// Records every line logged while it lives, in order, from every thread (a test hook: a test
/// makes one, runs the code, then reads what was logged). Captures may nest; each sees all lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  /// The lines logged since this capture began.
  std::vector<LogLine> Lines() const;
  /// How many lines at `level` contain `text`.
  int Count(LogLevel level, std::string_view text) const;

 private:
  std::vector<LogLine> lines;
};

}  // namespace voltrix
