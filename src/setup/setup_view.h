// The dialog's window: a borderless pop-up over FLTK, shaped with the X Shape extension,
// showing the model's state and passing every event to its handlers.
#pragma once
#include "setup/setup_model.h"

namespace ostrel {

enum class ViewEnd { kRun, kCancel, kNoDisplay };

// Whether an X display can be reached (opens FLTK's connection on the first success).
bool ViewDisplayAvailable();
// Opens the model's dialog and runs its modal loop on the caller's thread until the viewer
// leaves it. kNoDisplay when no X display can be opened.
ViewEnd RunSetupDialog(SetupModel& model);
// A modal message box with an OK button (returns at once without a display).
void ShowSetupMessage(const char* text);

}  // namespace ostrel
