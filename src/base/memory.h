// Memory blocks, error reports and the trace hook: the three services every module uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Returns a zero-filled block of size bytes, or nullptr (reported) when size is 0 or the
// heap is exhausted. Blocks live until the process ends.
void* GetMem(uint32_t size);
// Accepts any block from GetMem (or nullptr) and gives nothing back: a block stays allocated
// until exit, so a double release does no harm. In AddressSanitizer builds the block is given
// back (and poisoned by the sanitizer), so a use after the release is reported where it
// happens; a second release of it is still ignored.
void FreeMem(void* block);

// Copies the contents of every block handed out so far (returns the bytes kept), and puts
// those blocks back to that copy: live mode rewinds the parts' loaded state this way when it
// jumps in the show. Blocks obtained after the snapshot are left as they are.
size_t MEM_TakeSnapshot();
void MEM_RestoreSnapshot();
// A module's state record outside the blocks, copied and put back with them. A part keeps its
// record at file scope: `const bool kKept = MEM_KeepState(&g);`.
bool MEM_KeepRegion(void* at, size_t size);
template <typename T>
bool MEM_KeepState(T* state) {
  static_assert(std::is_trivially_copyable<T>::value, "a kept state is copied byte for byte");
  return MEM_KeepRegion(state, sizeof *state);
}

// The error report: "ERROR - %s \n" (cut to 255 characters) in a message box captioned
// "Error", plus a line on stderr. The program continues.
void SYSWIN_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The trace hook: silent unless tracing was switched on (prismar --trace).
void SYSWIN_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process after a fatal report (the script parser's errors). Tests replace the
// hook so that a parse error does not end the test process.
[[noreturn]] void SYSWIN_Exit(int code);

// --- hooks for the program shell, tools and tests ---
enum SYSWIN_ReportMode {
  SYSWIN_REPORT_STDERR = 0,  // stderr only: headless, export, tools and tests
  SYSWIN_REPORT_BOX = 1,     // stderr and a message box (interactive runs with a display)
};
void SYSWIN_SetReportMode(SYSWIN_ReportMode mode);
SYSWIN_ReportMode SYSWIN_GetReportMode();
// The box of the box mode: the program shell hands down the platform's message box, as this
// ground floor knows no window. Without a hook the box mode reports on stderr only.
typedef void (*SYSWIN_BoxHook)(const char* caption, const char* text);
void SYSWIN_SetBoxHook(SYSWIN_BoxHook hook);
void SYSWIN_SetTraceEnabled(bool on);
bool SYSWIN_TraceEnabled();
// A sink receives the formatted message of every error report (without the box decoration)
// before it is shown. Pass nullptr to remove it.
typedef void (*SYSWIN_ErrorSink)(const char* message);
void SYSWIN_SetErrorSink(SYSWIN_ErrorSink sink);
// The sink set now (nullptr when none), so a caller that sets its own for a while can pass the
// reports on and put it back.
SYSWIN_ErrorSink SYSWIN_GetErrorSink();
typedef void (*SYSWIN_TraceSink)(const char* message);
void SYSWIN_SetTraceSink(SYSWIN_TraceSink sink);
// The exit hook replaces the process exit of SYSWIN_Exit; it must not return (throw or
// longjmp). nullptr restores the real exit.
typedef void (*SYSWIN_ExitHook)(int code);
void SYSWIN_SetExitHook(SYSWIN_ExitHook hook);
// Quiet stderr for errors (tests that expect many reports); the sink still receives them.
void SYSWIN_SetErrorsQuiet(bool quiet);
bool SYSWIN_GetErrorsQuiet();
// The calling thread's error reports go to sink (nullptr: none) and, unless quiet, to stderr,
// in place of the shared sink and switch, until SYSWIN_EndCapture: a reader that keeps its own
// reports while other threads report as usual.
void SYSWIN_CaptureErrors(SYSWIN_ErrorSink sink, bool quiet);
void SYSWIN_EndCapture();
