#pragma once
// The launcher's date-times are the engine's (ticks with a zone marking).
#include "engine/date_time.h"

namespace launcher {

using DateTime = engine::DateTime;
using DateTimeKind = engine::DateTimeKind;

}  // namespace launcher
