#pragma once

// How the example hosts log a result: its fields as a JSON object, pictures by their size in
// pixels ("819x512", or "none"), absent texts as null. One form for both hosts, so their logs
// read alike.

#include <string>

#include "trelis/VEKTrelisResult.h"

namespace apps {

// "WIDTHxHEIGHT" of the picture, "none" without one.
std::string sizeText(const gfx::ImagePtr& image);

// The result's code, texts, ids and picture size; a host may add fields of its own.
json11::Json::object describeResult(const VEKTrelisResult& result);

}  // namespace apps
