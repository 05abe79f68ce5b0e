// Built only by the internal-header test, which expects this include to fail for a host.
#include "common/VEKTrelisInternalConfig.h"
