// The texts the system reported through its error and trace sinks, in order, for a test to look
// at. The sinks may be called from any thread (libopenmpt logs from its audio thread); a report
// without a text is kept as "<none>".
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace reportlog {

inline std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}
inline std::vector<std::string>& Traces() {
  static std::vector<std::string> traces;
  return traces;
}
inline std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

inline void ErrorSink(const char* text) {
  std::lock_guard<std::mutex> hold(Lock());
  Errors().push_back(text ? text : "<none>");
}
inline void TraceSink(const char* text) {
  std::lock_guard<std::mutex> hold(Lock());
  Traces().push_back(text ? text : "<none>");
}

inline void Clear() {
  std::lock_guard<std::mutex> hold(Lock());
  Errors().clear();
  Traces().clear();
}

// Whether one of the reports holds the text.
inline bool Reported(const std::string& text) {
  std::lock_guard<std::mutex> hold(Lock());
  for (const std::string& e : Errors())
    if (e.find(text) != std::string::npos) return true;
  return false;
}
inline bool Traced(const std::string& text) {
  std::lock_guard<std::mutex> hold(Lock());
  for (const std::string& t : Traces())
    if (t.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace reportlog
