// The module's instruments: one synthesised sample each, with the envelopes and new-note
// actions that make pads swell and release, and drums choke.
#pragma once
#include "itwriter.h"

// Instrument numbers as the patterns use them (1-based; sample n belongs to instrument n).
enum KIT_Instrument : uint8_t {
  KIT_Kick = 1,
  KIT_Snare,
  KIT_Clap,
  KIT_HatClosed,
  KIT_HatOpen,
  KIT_Shaker,
  KIT_Crash,
  KIT_Bass,
  KIT_Sub,
  KIT_Pad,
  KIT_Lead,
  KIT_Glass,
  KIT_Pluck,
  KIT_Bell,
  KIT_Riser,
  KIT_DownSweep,
  KIT_Impact,
  KIT_Droplet,
  KIT_Count = KIT_Droplet
};

// Ticks of the module's fixed tempo (20 ms each at tempo 125); envelopes are built in ticks.
constexpr double KIT_TickMs = 20.0;

// Synthesises every sample and appends the samples and instruments to the module.
void KIT_Add(ITW_Module* module);
