/*
 * Defines the provider name and version string that the header declares.
 */
#include "engine/engine_identity.h"

namespace ukv {

const char* const PROVIDER = "redazivev";
const char* const LIB_IDENTIFIER = "1.0";

}  // namespace ukv
