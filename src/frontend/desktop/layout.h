// The look of the main window, the same on every toolkit: where its icon, texts and Help button
// lie, and their colours. Sizes are pixels at 96 dots per inch, from the top left corner of the
// window's client area; a toolkit multiplies them by its scale.
#ifndef BRACKWEN_FRONTEND_DESKTOP_LAYOUT_H_
#define BRACKWEN_FRONTEND_DESKTOP_LAYOUT_H_

namespace brackwen::desktop {

// The whole window with the system's frame and caption: where the toolkit sizes windows that
// way (Win32). Its client area is about MAIN_CLIENT_WIDTH x MAIN_CLIENT_HEIGHT, the size that
// a toolkit without a frame of its own takes (FLTK; wider when its font needs the room).
inline constexpr int MAIN_WIDTH = 400;
inline constexpr int MAIN_HEIGHT = 224;
inline constexpr int MAIN_CLIENT_WIDTH = 392;
inline constexpr int MAIN_CLIENT_HEIGHT = 190;

// Each text is drawn as one line in a band TEXT_BAND_WIDTH wide and *_BAND high from its
// (x, y), left-aligned and centred vertically.
inline constexpr int TEXT_BAND_WIDTH = 400;
inline constexpr int ICON_X = 20;
inline constexpr int ICON_Y = 20;
inline constexpr int HEADING_X = 60;
inline constexpr int HEADING_Y = 20;
inline constexpr int HEADING_BAND = 32;
inline constexpr int STEP_X = 90;
inline constexpr int STEP_Y = 62;
inline constexpr int STEP_BAND = 24;  // and the distance from one step to the next
inline constexpr int COUNT_X = 250;
inline constexpr int COUNT_Y = 158;
inline constexpr int COUNT_BAND = 24;
inline constexpr int HELP_X = 335;
inline constexpr int HELP_Y = 5;
inline constexpr int HELP_WIDTH = 50;
inline constexpr int HELP_HEIGHT = 20;

struct Rgb {
  unsigned char r, g, b;
};
inline constexpr Rgb BACKGROUND_COLOUR = {255, 255, 255};
inline constexpr Rgb HEADING_COLOUR = {155, 0, 0};  // the heading and the record count
inline constexpr Rgb CURRENT_STEP_COLOUR = {0, 0, 155};
inline constexpr Rgb DONE_STEP_COLOUR = {0, 0, 0};
inline constexpr Rgb COMING_STEP_COLOUR = {155, 155, 155};

// The colour of step line `line` while `step` is under way.
constexpr Rgb StepColour(int line, int step) {
  return line == step ? CURRENT_STEP_COLOUR : line < step ? DONE_STEP_COLOUR : COMING_STEP_COLOUR;
}

// A word on the state of the query, left of the count ("running query 0:05", "cancelling...")
// in the colour of the steps to come; at most as wide as the room up to the count.
inline constexpr int STATUS_X = STEP_X;
inline constexpr int STATUS_Y = COUNT_Y;
inline constexpr int STATUS_WIDTH = COUNT_X - STATUS_X - 8;
inline constexpr Rgb STATUS_COLOUR = COMING_STEP_COLOUR;

// The record count is shown from the last of the four steps on.
inline constexpr int COUNT_FROM_STEP = 3;

}  // namespace brackwen::desktop

#endif  // BRACKWEN_FRONTEND_DESKTOP_LAYOUT_H_
