// x32-xprobe: the input of the benchmarks that run the application under Xvfb. It keeps one X
// connection open, so a notch leaves at a moment it can name, with no process start between the
// stamp and the event (as a command per notch would have).
//
// Commands, one per line on standard input; answers on standard output:
//   move X Y         pointer to X Y (root coordinates); answers "ok"
//   wheel up|down    one wheel notch; answers "sent T", T the wall-clock time (s) at send
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

namespace {

double wallNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class Probe {
public:
    explicit Probe(Display* display)
        : m_display(display) {}

    void move(int x, int y) {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }

    double wheel(bool up) {
        const unsigned button = up ? 4 : 5;
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        const double sent = wallNow();
        XFlush(m_display);
        return sent;
    }

private:
    Display* m_display;
};

} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "x32-xprobe: cannot open the display\n";
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::cerr << "x32-xprobe: the display has no XTEST extension\n";
        return 1;
    }
    Probe probe(display);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            int x = 0, y = 0;
            words >> x >> y;
            probe.move(x, y);
            std::printf("ok\n");
        } else if (command == "wheel") {
            std::string direction;
            words >> direction;
            std::printf("sent %.6f\n", probe.wheel(direction != "down"));
        } else if (!command.empty()) {
            std::printf("unknown command: %s\n", command.c_str());
        }
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
