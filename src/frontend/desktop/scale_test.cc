/*
 * Runs ScaleOfResources over a table of resource strings, covering rounding, both limits and input
 * that gives no scale.
 */
#include "frontend/desktop/scale.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(Scale, OfTheDesktopsResources) {
  // The limits apply after rounding: 30 / 96 is 0.3125, rounded to 0.25 and then raised to 0.5.
  const struct {
    const char* resources;
    std::optional<double> scale;
  } cases[] = {
      {"Xft.dpi:\t192\n", 2.0},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
      {"Xft.dpi:\t96", 1.0},
      {"Xft.dpi: 120.5 \n", 1.25},  // rounded to a quarter
      {"Xft.dpi:\t110\n", 1.25},
      {"Xft.dpi:\t2000\n", 4.0},  // kept within the range of --scale
      {"Xft.dpi:\t30\n", 0.5},
      {"", std::nullopt},
      {"Xcursor.size:\t24\n", std::nullopt},
      {"*dpi:\t192\n", std::nullopt},
      {"Xft.dpi:\thigh\n", std::nullopt},
      {"Xft.dpi:\t192 dots\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
  };
  for (const auto& c : cases) {
    // Prints the resource string, which tells the failing row.
    EXPECT_EQ(ScaleOfResources(c.resources), c.scale) << c.resources;
  }
}

}  // namespace
}  // namespace brackwen
