// Who made this engine and which version it is; also names the diagnostic files.
#pragma once

namespace ukv {

extern const char* const PROVIDER;
extern const char* const LIB_IDENTIFIER;

}  // namespace ukv
