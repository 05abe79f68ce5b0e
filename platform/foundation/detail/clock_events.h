#pragma once

namespace fnd::detail {

// Tells every run loop and the delayed-dispatch scheduler that the clock moved or was replaced:
// due delayed work is queued at once (on the calling thread) and waiting loops re-read the time.
void clockAdvanced();

}  // namespace fnd::detail
