// What the desktop tests need beyond xdotool.
//   desktop_test_tool draw TEXT WIDTH HEIGHT   draws TEXT as the main window draws its record
//                                              count, in a window titled "probe"
//   desktop_test_tool close WINDOW_ID          asks the window to close, as a window manager's
//                                              close box does (WM_DELETE_WINDOW)
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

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

int Close(Window window) {
  fl_open_display();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(fl_display, window, False, NoEventMask, &event);
  XSync(fl_display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "draw") == 0) {
    Probe probe(std::atoi(argv[3]), std::atoi(argv[4]), argv[2]);
    probe.show();
    return Fl::run();
  }
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    return Close(static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  }
  return 2;
}
