#pragma once

// The last batch of a capture session's event log, shared by the built-in capture page and the
// camera component: the camera view's timing statistics under the log's names, the preview size
// when known, and, for a session that never reached an outcome, the forced-close mark with an end
// event for a give-up.

#include <json11.hpp>

#include <optional>
#include <string>

void addSessionEndBatchToLog(const std::string& logId, const json11::Json& timeCostInfo,
                             const std::optional<std::string>& cameraPreviewSize = std::nullopt);
