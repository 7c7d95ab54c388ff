// The setup dialog's script (OSTREL_SCRIPT) on any text, played on the dialog's state with two
// drivers as the program feeds it: it ends in one of its three ways, an error always says why
// in its bounded message, and the choices a run exports are among those offered.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "setup/setup_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script((const char*)data, size);  // a NUL ends it, as in the variable
  ostrel::SetupModel m;
  m.AddDriver("Primary");
  m.AddResolution(1024, 768, 32);
  m.AddResolution(800, 600, 32);
  m.AddResolution(320, 240, 16);
  m.AddDriver("Secondary");
  m.AddResolution(640, 480, 32);
  m.AddResolution(320, 240, 32);
  if (!m.Prepare(0, 320, 240, 32, 1, 1, 1, 1)) fuzz::Fail("the dialog could not be prepared");
  char error[64];
  memset(error, 'x', sizeof error);
  error[sizeof error - 1] = 0;
  const ostrel::ScriptEnd end = ostrel::PlaySetupScript(m, script.c_str(), error, sizeof error);
  if (memchr(error, 0, sizeof error) == nullptr) fuzz::Fail("the error message is not ended inside its buffer");
  if (end == ostrel::ScriptEnd::kError && error[0] == 0) fuzz::Fail("an error without a message");
  if (end == ostrel::ScriptEnd::kRun) {
    m.Confirm();
    const ostrel::ExportedChoices& e = m.Exported();
    if (e.driver < 0 || e.driver > 1) fuzz::Fail("a driver that was not offered");
    const bool sizeOffered = (e.width == 1024 && e.height == 768) || (e.width == 800 && e.height == 600) ||
                             (e.width == 640 && e.height == 480) || (e.width == 320 && e.height == 240);
    if (!sizeOffered) fuzz::Fail("a resolution that was not offered");
    if (e.priority < 0 || e.priority > 5) fuzz::Fail("a priority outside the list");
  } else if (end != ostrel::ScriptEnd::kCancel && end != ostrel::ScriptEnd::kError) {
    fuzz::Fail("the script ended in none of its three ways");
  }
  return 0;
}
