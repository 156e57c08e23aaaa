// How large the desktop window draws: a factor for every size, from --scale or from the
// desktop's own setting.
#ifndef BRACKWEN_FRONTEND_DESKTOP_SCALE_H_
#define BRACKWEN_FRONTEND_DESKTOP_SCALE_H_

#include <optional>
#include <string_view>

namespace brackwen {

// The sizes of the window at scale 1 are those of a desktop of this many dots per inch.
inline constexpr double BASE_DPI = 96;

// The factor that the desktop's resources ask for: their "Xft.dpi" (as XResourceManagerString
// gives them, one "name:\tvalue" a line) over BASE_DPI, rounded to a quarter and kept between
// MIN_SCALE and MAX_SCALE. Nothing when they name no such setting, or not as a number.
std::optional<double> ScaleOfResources(std::string_view resources);

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_DESKTOP_SCALE_H_
