// Draws one text as the main window draws its record count, in a window of its own titled
// "probe", so that a test can compare the two renderings pixel for pixel.
// Usage: desktop_text_probe TEXT WIDTH HEIGHT
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <cstdlib>

namespace {

class Probe : public Fl_Window {
 public:
  Probe(int w, int h, const char* text) : Fl_Window(0, 0, w, h, "probe"), text_(text) {}

 protected:
  void draw() override {
    fl_color(FL_WHITE);
    fl_rectf(0, 0, w(), h());
    fl_font(FL_HELVETICA, 14);
    fl_color(fl_rgb_color(155, 0, 0));
    fl_draw(text_, 0, 0, 400, h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
  }

 private:
  const char* text_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  Probe probe(std::atoi(argv[2]), std::atoi(argv[3]), argv[1]);
  probe.show();
  return Fl::run();
}
