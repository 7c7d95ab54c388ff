// The library's exports. All state lives in one dialog object that exists for the library's
// lifetime; the window is built only while SETUP_Init shows it.
#include "setup/ostrel.h"

#include <cstdio>
#include <cstdlib>

#include "setup/setup_model.h"
#include "setup/setup_script.h"
#include "setup/setup_view.h"

namespace {

ostrel::SetupModel g_dialog;

const char kWrongDriver[] = "Ostrel ERROR: Wrong driver initialization!";

}  // namespace

void SETUP_AddDriver(const char* description) { g_dialog.AddDriver(description); }

// The size goes to the driver stored last, so the caller has to add each driver's resolutions
// before it adds the next driver.
void SETUP_AddResolution(int32_t width, int32_t height, int32_t depth) {
  g_dialog.AddResolution(width, height, depth);
}

// Prepare loads the arguments into the dialog state, the script or the window then changes that
// state, and Confirm copies it to the set the getters read. Returning 0 skips Confirm, so the four
// switches read back as they were passed in.
uint8_t SETUP_Init(int32_t driver, int32_t width, int32_t height, int32_t depth,
                   uint8_t fullScreen, uint8_t bilinear, uint8_t originalRatio, uint8_t mmx) {
  const char* script = getenv(OSTREL_SCRIPT_VARIABLE);
  // An empty variable counts as unset and shows the window.
  bool scripted = script && *script;
  // A wrong driver number is reported but does not end the call; SetupModel::Open puts driver 0 in
  // its place when there is one.
  if (!g_dialog.Prepare(driver, width, height, depth, fullScreen, bilinear, originalRatio, mmx)) {
    fprintf(stderr, "%s\n", kWrongDriver);
    // A scripted run has to work without a display, so it gets the message on stderr only.
    if (!scripted) ostrel::ShowSetupMessage(kWrongDriver);
  }
  if (scripted) {
    char error[160];
    switch (ostrel::PlaySetupScript(g_dialog, script, error, sizeof error)) {
      case ostrel::ScriptEnd::kRun: break;
      case ostrel::ScriptEnd::kCancel: return 0;
      case ostrel::ScriptEnd::kError:
        fprintf(stderr, "Ostrel: %s: %s; the dialog is cancelled\n", OSTREL_SCRIPT_VARIABLE,
                error);
        return 0;
    }
  } else {
    switch (ostrel::RunSetupDialog(g_dialog)) {
      case ostrel::ViewEnd::kRun: break;
      case ostrel::ViewEnd::kCancel: return 0;
      case ostrel::ViewEnd::kNoDisplay:
        fprintf(stderr, "Ostrel: no X display to show the setup dialog on\n");
        return 0;
    }
  }
  g_dialog.Confirm();
  return 1;
}

int32_t SETUP_GetDriver(void) { return g_dialog.Exported().driver; }

// A null pointer skips that value, so a caller can ask for just some of the three.
void SETUP_GetResolution(int32_t* width, int32_t* height, uint8_t* depth) {
  const ostrel::ExportedChoices& e = g_dialog.Exported();
  if (width) *width = e.width;
  if (height) *height = e.height;
  if (depth) *depth = e.depth;
}

uint8_t SETUP_GetFullScreen(void) { return g_dialog.Exported().fullScreen; }
uint8_t SETUP_GetLooped(void) { return g_dialog.Exported().bilinear; }
uint8_t SETUP_GetSound(void) { return g_dialog.Exported().originalRatio; }
int32_t SETUP_GetSoundFlags(void) { return g_dialog.Exported().soundFlags; }
int32_t SETUP_GetSoundQuality(void) { return g_dialog.Exported().soundQuality; }
int32_t SETUP_GetMMX(void) { return g_dialog.Exported().mmx; }
int32_t SETUP_GetPriority(void) { return g_dialog.Exported().priority; }
