// Another X client that holds a key combination: grabs the key on the root window with the given
// modifiers (plain, without lock variants), says "grabbed" and keeps the grab until it is killed.
// Usage: x11_grab_key <keysym name> <modifier mask>
#include <X11/Xlib.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x11_grab_key <keysym> <modifier mask>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const KeySym keysym = XStringToKeysym(argv[1]);
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) return 1;
    const unsigned modifiers = unsigned(std::strtoul(argv[2], nullptr, 0));
    XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), True, GrabModeAsync,
             GrabModeAsync);
    XSync(display, False);
    std::printf("grabbed\n");
    std::fflush(stdout);
    for (;;) pause();
}
