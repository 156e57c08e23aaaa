// What the desktop tests need beyond xdotool.
//   desktop_test_tool draw TEXT WIDTH HEIGHT   draws TEXT as the main window draws its record
//                                              count, in a window titled "probe"
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <cstring>

namespace {

class Probe : public Fl_Double_Window {
 public:
  Probe(int w, int h, const char* text) : Fl_Double_Window(0, 0, w, h, "probe"), text_(text) {}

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
  if (argc == 5 && std::strcmp(argv[1], "draw") == 0) {
    Probe probe(std::atoi(argv[3]), std::atoi(argv[4]), argv[2]);
    probe.show();
    return Fl::run();
  }
  return 2;
}
