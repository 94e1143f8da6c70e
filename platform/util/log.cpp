#include "platform/util/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/util/data_folder.h"

namespace voltrix {
namespace {

// A log file past this size is moved to "<file>.1" (replacing the one before) when the game
// opens it, so the log never grows without bound.
constexpr std::uintmax_t kRotateBytes = 1 << 20;

struct LogState {
  std::mutex mutex;
  bool fileChosen = false;  // false until SetFile; the default file is resolved on first use
  std::filesystem::path file;
  int fd = -1;
  bool fileFailed = false;  // reported once; retried only after SetFile
  bool toStderr = true;
  std::vector<std::vector<LogLine>*> captures;  // the lines of each live LogCapture
};

// Never destroyed, so a line logged while statics are torn down still finds it.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

// Appends `value` with at least `width` digits.
void AppendPadded(std::string& text, long value, int width) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;
  text.append(static_cast<std::size_t>(std::max<long>(0, width - (end - digits))), '0');
  text.append(digits, end);
}

// "2024-05-01T12:34:56.789Z"
std::string Timestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const long millis =
      static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::string text;
  AppendPadded(text, utc.tm_year + 1900L, 4);
  text += '-';
  AppendPadded(text, utc.tm_mon + 1, 2);
  text += '-';
  AppendPadded(text, utc.tm_mday, 2);
  text += 'T';
  AppendPadded(text, utc.tm_hour, 2);
  text += ':';
  AppendPadded(text, utc.tm_min, 2);
  text += ':';
  AppendPadded(text, utc.tm_sec, 2);
  text += '.';
  AppendPadded(text, millis, 3);
  text += 'Z';
  return text;
}

// One write call per line: appends from several processes then never interleave within a line.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Emit(LogState& state, LogLevel level, const std::string& message);

// Opens the log file on first use. On failure, says so once (through the log itself, which then
// goes to stderr and captures only) and gives up on the file until SetFile.
void OpenFile(LogState& state) {
  if (!state.fileChosen) {
    state.file = DataFolder() / "voltrix.log";
    state.fileChosen = true;
  }
  if (state.file.empty()) return;
  std::string reason;
  if (!CreateFolder(state.file.parent_path().empty() ? "." : state.file.parent_path(), reason)) {
    state.fileFailed = true;
  } else {
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(state.file, missing);
    if (!missing && size > kRotateBytes) {
      std::filesystem::rename(state.file, state.file.string() + ".1", missing);
    }
    state.fd = ::open(state.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (state.fd < 0) {
      reason = std::strerror(errno);
      state.fileFailed = true;
    }
  }
  if (state.fileFailed) {
    Emit(state, LogLevel::Warning,
         "Cannot write the log file " + state.file.string() + " (" + reason +
             "); logging to stderr only");
  }
}

void Emit(LogState& state, LogLevel level, const std::string& message) {
  for (std::vector<LogLine>* lines : state.captures) lines->push_back({level, message});
  std::string line(LogLevelWord(level));
  line += ": ";
  line += message;
  line += '\n';
  if (state.toStderr) WriteAll(STDERR_FILENO, line);
  if (state.fd < 0 && !state.fileFailed) OpenFile(state);
  if (state.fd >= 0 && !WriteAll(state.fd, Timestamp() + " " + line)) {
    const std::string reason = std::strerror(errno);
    ::close(state.fd);
    state.fd = -1;
    state.fileFailed = true;
    Emit(state, LogLevel::Warning,
         "Cannot write the log file " + state.file.string() + " (" + reason +
             "); logging to stderr only");
  }
}

}  // namespace

std::string_view LogLevelWord(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "Info";
    case LogLevel::Warning:
      return "Warning";
    case LogLevel::Error:
      return "Error";
  }
  return "Error";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
  try {
    std::string text(message);
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f; },
        ' ');
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    Emit(state, level, text);
  } catch (...) {
    // Out of memory or a broken lock: the message is lost, the game goes on.
  }
}

void Log::SetFile(std::filesystem::path file) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.fd >= 0) ::close(state.fd);
  state.fd = -1;
  state.fileFailed = false;
  state.fileChosen = true;
  state.file = std::move(file);
}

void Log::UseDefaultFile() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.fd >= 0) ::close(state.fd);
  state.fd = -1;
  state.fileFailed = false;
  state.fileChosen = false;
  state.file.clear();
}

std::filesystem::path Log::File() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  return state.fileChosen ? state.file : DataFolder() / "voltrix.log";
}

void Log::SetStderr(bool enabled) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.toStderr = enabled;
}

LogCapture::LogCapture() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.captures.push_back(&lines);
}

LogCapture::~LogCapture() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  std::erase(state.captures, &lines);
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(State().mutex);
  return lines;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
  std::lock_guard lock(State().mutex);
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& line) {
    return line.level == level && line.message.find(text) != std::string::npos;
  }));
}

}  // namespace voltrix
