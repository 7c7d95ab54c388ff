// Plays a written list of the viewer's actions on the dialog's state, for automated runs
// without a display (see OSTREL_SCRIPT in ostrel.h).
#pragma once
#include <cstddef>

#include "setup/setup_model.h"

namespace ostrel {

enum class ScriptEnd { kRun, kCancel, kError };

// Opens the dialog's state and plays the actions. kError leaves a message in error (which
// holds errorSize bytes); a script that does not end with run, exit or close is an error.
ScriptEnd PlaySetupScript(SetupModel& model, const char* script, char* error, size_t errorSize);

}  // namespace ostrel
