#pragma once

#include "common/VEKTrelisInternalConfig.h"
#include "service/client.h"

// The runtime configuration's tuning values come from the service client. The copy lives here,
// with the service client, because the configuration's own library (common) must not depend on
// the service.

// The camera tuning values the service handed out, converted to the runtime configuration's
// types: sizes and times widened, thresholds narrowed to float, and the JPEG quality from a
// percentage (1 to 100; anything else means full quality) to a fraction. A value that cannot
// work (see kUsableTuning in the .cpp: a size of 0 would scale every frame to nothing, a margin
// of half the picture would leave nothing to look at) is replaced by the built-in one, and the
// log says which and why. The service client reads a missing value as 0, so a missing size falls
// back too, while a missing threshold or time stays 0, which works.
VEKTrelisInternalConfig::TuningValues tuningValuesFromServiceClient(const HttpClientSettings& client);

// Copies the tuning values out of the shared service client into the configuration (run it
// right after the service client's configuration step).
void syncModelConfig(VEKTrelisInternalConfig& config);
