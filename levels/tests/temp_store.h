#pragma once
// A preference store in a fresh folder of its own, lent to the game while the test lives.
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"

namespace voltrix {

class TempStore {
 public:
  PreferenceStore& Store() { return scratch.Store(); }

 private:
  ScratchStore scratch{"levels"};
  ScopedPrefs lent{scratch.Store()};
};

}  // namespace voltrix
