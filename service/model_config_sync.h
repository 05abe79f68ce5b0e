#pragma once

#include "common/VEKTrelisInternalConfig.h"
#include "service/client.h"

// The runtime configuration's tuning values come from the service client. The copy lives here,
// with the service client, because the configuration's own library (common) must not depend on
// the service.

// The camera tuning values the service handed out, converted to the runtime configuration's
// types: sizes and times widened, thresholds narrowed to float, and the JPEG quality from a
// percentage (1 to 100; anything else means full quality) to a fraction.
VEKTrelisInternalConfig::TuningValues tuningValuesFromServiceClient(const HttpClientSettings& client);

// Copies the tuning values out of the shared service client into the configuration (run it
// right after the service client's configuration step).
void syncModelConfig(VEKTrelisInternalConfig& config);
