#pragma once
// A reminder scheduler that keeps what it was asked, for the tests of what uses one.
#include <string>
#include <vector>

#include "platform/device/desktop_notifications.h"

namespace voltrix::test {

class RecordingScheduler final : public ReminderScheduler {
 public:
  struct Call {
    std::string unit;
    long seconds;
    std::vector<std::string> command;
  };
  bool Schedule(const std::string& unit, long seconds, const std::vector<std::string>& command) override {
    scheduled.push_back({unit, seconds, command});
    return true;
  }
  void Cancel(const std::string& unit) override { cancelled.push_back(unit); }
  std::vector<Call> scheduled;
  std::vector<std::string> cancelled;
};

}  // namespace voltrix::test
