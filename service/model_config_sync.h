#pragma once

#include "common/VEKTrelisInternalConfig.h"
#include "service/client.h"

// The camera tuning values the service handed out, converted to the runtime configuration's
// types: sizes and times widened, thresholds narrowed to float, and the JPEG quality from a
// percentage (1 to 100; anything else means full quality) to a fraction.
// VEKTrelisInternalConfig::syncModelConfig() installs them from the shared service client.
VEKTrelisInternalConfig::TuningValues tuningValuesFromServiceClient(const HttpClientSettings& client);
