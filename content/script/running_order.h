// The show's running order.
#pragma once
#include "timeline.h"

void RUNNING_Write(TimelineWriter& w);
