#pragma once

// One run of the main job: sets up the simulated phone (screen, clock, sandbox, camera, permission),
// configures the service and the capture through the component's entry class, starts the flow
// over the host's page, then moves simulated time frame by frame, letting the scripted user act and
// the progress printer report, until the result has been delivered and the flow has gone. Ends by
// printing the result as JSON, the saved event log and the folder of screenshots.

#include "apps/host/host_options.h"

namespace host {

// Exit codes of the main job.
inline constexpr int kExitResultDelivered = 0;
inline constexpr int kExitSetUpFailed = 1;
inline constexpr int kExitBadUsage = 2;

// Runs the capture; returns the exit code. Set-up failures are told on stderr in one line.
int runHost(const HostOptions& options);

}  // namespace host
