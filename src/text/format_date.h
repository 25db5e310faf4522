#pragma once

#include <string>
#include <string_view>

// The display date of a creation time: "Mon DD, YYYY" in the zone of the
// parsed value (UTC when a layout matched, local time for the fallback).
std::string formatDate(std::string_view t);
