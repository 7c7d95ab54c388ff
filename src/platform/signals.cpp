#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

namespace {
std::atomic<uint8_t>* g_quit = nullptr;
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_atOnce = 0;

void OnStop(int sig) {
  if (g_atOnce || g_signal || !g_quit) _exit(128 + sig);
  g_signal = sig;
  g_quit->store(1);
  alarm(1);  // the wind-down gets a second
}

void OnAlarm(int) { _exit(128 + (g_signal ? g_signal : SIGALRM)); }
}  // namespace

void PLATFORM_CatchStopSignals(std::atomic<uint8_t>* quit) {
  g_quit = quit;
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStop;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = OnAlarm;
  sigaction(SIGALRM, &sa, nullptr);
}

void PLATFORM_StopAtOnce(bool on) {
  g_atOnce = on ? 1 : 0;
  // A signal that came while nothing watched the flag ends the process now.
  if (on && g_signal) _exit(128 + g_signal);
}

int PLATFORM_StopSignal() { return g_signal; }
