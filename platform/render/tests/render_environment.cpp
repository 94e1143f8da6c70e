// Closes the drawing tests' shared window after the last test, before the program exits.
#include "platform/render/tests/render_fixture.h"

namespace voltrix::test {
namespace {

class SharedWindowEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { RenderFixture::CloseWindow(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedWindowEnvironment);

}  // namespace
}  // namespace voltrix::test
