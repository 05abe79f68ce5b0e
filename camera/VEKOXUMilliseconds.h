#pragma once

// Durations and instants as the event log writes them: whole milliseconds, the fraction dropped.

#include <cstdint>

inline std::int64_t wholeMillisecondsOfSeconds(double seconds) { return static_cast<std::int64_t>(seconds * 1000); }
