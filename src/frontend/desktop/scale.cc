/*
 * Finds the first Xft.dpi line in a resource string and turns its number into a drawing scale.
 */
#include "frontend/desktop/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/options.h"

namespace brackwen {

std::optional<double> ScaleOfResources(std::string_view resources) {
  constexpr std::string_view NAME = "Xft.dpi:";
  while (!resources.empty()) {
    std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
    if (!line.starts_with(NAME)) continue;
    const std::string value(line.substr(NAME.size()));
    char* stop = nullptr;
    const double dpi = std::strtod(value.c_str(), &stop);
    // Written as a negation so that NaN is refused too.
    if (stop == value.c_str() || !(dpi > 0)) return std::nullopt;
    while (*stop == ' ' || *stop == '\t') ++stop;
    if (*stop != '\0') return std::nullopt;
    // For 120.5: 120.5 / 96 * 4 is about 5.02, rounded to 5, and 5 / 4 is 1.25.
    return std::clamp(std::round(dpi / BASE_DPI * 4) / 4, MIN_SCALE, MAX_SCALE);
  }
  return std::nullopt;
}

}  // namespace brackwen
