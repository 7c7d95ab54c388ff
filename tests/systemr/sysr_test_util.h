// Helpers shared by the raytracer tests: capture of error and trace texts, fresh worlds.
#pragma once
#include <string>
#include <vector>

#include "base/memory.h"
#include "report_log.h"
#include "systemr/systemr.h"

namespace sysr_test {

// Error texts the handler received (a call with no text is recorded as "<none>"), and traces.
using reportlog::Errors;
using reportlog::Traces;

// Installs the capturing sinks and starts with a new, current, empty world.
inline TRWorld* FreshWorld() {
  reportlog::Clear();
  SYSR_SetErrorHandler(reportlog::ErrorSink);
  SYSWIN_SetTraceSink(reportlog::TraceSink);
  TRWorld* w = SYSR_NewWorld();
  SYSR_ActivateWorld(w);
  return w;
}

// Adds an object to the current world and selects it.
inline uint16_t AddAndSelect(TRObject* o) {
  uint16_t id = SYSR_AddObject(o);
  SYSR_SelectObject(id);
  return id;
}

inline uint32_t Pixel(const TRColor& c) {
  return (uint32_t)c.B | ((uint32_t)c.G << 8) | ((uint32_t)c.R << 16) | ((uint32_t)c.A << 24);
}

}  // namespace sysr_test
