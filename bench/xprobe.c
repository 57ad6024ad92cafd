// Watches a subject's window on the X display named by $DISPLAY, for the benchmark.
//
//   xprobe map X Y RRGGBB TIMEOUT_MS
//       Prints "ready" once it listens, then "mapped WINDOW T" when the first top-level
//       window of at least 200 x 200 becomes viewable, then "shown T" when the window's pixel
//       (X, Y) first has the colour RRGGBB, polled every millisecond; "timeout" if not in time.
//   xprobe frames WINDOW X Y DURATION_MS
//       Samples pixel (X, Y) every millisecond for the duration and prints
//       "frames CHANGES SAMPLES": how often the colour changed, and how many samples it took.
//   xprobe close WINDOW key|wm
//       Presses Esc (key) or asks the window manager to close the window (wm), and prints
//       "close T" with the time taken just before.
//
// Times T are CLOCK_MONOTONIC seconds, the clock of Python's time.monotonic().
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// A window that is not viewable yet or smaller than the point asked for is no failure here.
static int ignore_errors(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

// The colour of one pixel as 0xRRGGBB, or -1 where it cannot be read.
static long pixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == NULL) return -1;
    unsigned long value = XGetPixel(image, 0, 0);
    long rgb = (long)(((value & image->red_mask) >> 16 & 0xff) << 16 | ((value & image->green_mask) >> 8 & 0xff) << 8 |
                      (value & image->blue_mask & 0xff));
    XDestroyImage(image);
    return rgb;
}

// Sleeps until the next whole millisecond after *tick, skipping ticks already past.
static void next_tick(struct timespec* tick) {
    struct timespec current;
    clock_gettime(CLOCK_MONOTONIC, &current);
    do {
        tick->tv_nsec += 1000000;
        if (tick->tv_nsec >= 1000000000) {
            tick->tv_nsec -= 1000000000;
            tick->tv_sec += 1;
        }
    } while (tick->tv_sec < current.tv_sec || (tick->tv_sec == current.tv_sec && tick->tv_nsec <= current.tv_nsec));
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, tick, NULL);
}

static Window viewable_top_level(Display* display, const Window* candidates, int count) {
    for (int i = 0; i < count; i++) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, candidates[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.width >= 200 && attributes.height >= 200) {
            return candidates[i];
        }
    }
    return None;
}

static int watch_map(Display* display, int x, int y, long colour, int timeout_ms) {
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);

    const double deadline = now() + timeout_ms / 1000.0;
    Window candidates[256];
    int count = 0;
    Window mapped = None;
    while (mapped == None) {
        while (XPending(display) == 0) {
            const double left = deadline - now();
            if (left <= 0) {
                printf("timeout\n");
                return 1;
            }
            struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, (int)(left * 1000) + 1);
        }
        XEvent event;
        XNextEvent(display, &event);
        // Clients create their top-level windows as children of the root; the window manager
        // reparents them into a frame and maps both, in an order of its own.
        if (event.type == CreateNotify && event.xcreatewindow.parent == root && !event.xcreatewindow.override_redirect &&
            count < (int)(sizeof candidates / sizeof candidates[0])) {
            candidates[count++] = event.xcreatewindow.window;
            XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
        }
        if (event.type == MapNotify) mapped = viewable_top_level(display, candidates, count);
    }
    printf("mapped 0x%lx %.6f\n", mapped, now());
    fflush(stdout);

    struct timespec tick;
    clock_gettime(CLOCK_MONOTONIC, &tick);
    while (pixel(display, mapped, x, y) != colour) {
        if (now() > deadline) {
            printf("timeout\n");
            return 1;
        }
        next_tick(&tick);
    }
    printf("shown %.6f\n", now());
    return 0;
}

static int count_frames(Display* display, Window window, int x, int y, int duration_ms) {
    struct timespec tick;
    clock_gettime(CLOCK_MONOTONIC, &tick);
    const double end = now() + duration_ms / 1000.0;
    long last = pixel(display, window, x, y);
    long changes = 0, samples = 1;
    while (now() < end) {
        next_tick(&tick);
        const long current = pixel(display, window, x, y);
        samples++;
        if (current != last) changes++;
        last = current;
    }
    printf("frames %ld %ld\n", changes, samples);
    return 0;
}

static int close_window(Display* display, Window window, const char* how) {
    const double at = now();
    if (strcmp(how, "key") == 0) {
        const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
        XTestFakeKeyEvent(display, escape, True, CurrentTime);
        XTestFakeKeyEvent(display, escape, False, CurrentTime);
    } else {
        XEvent event;
        memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;  // a request from a pager or the like, not the application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    XSync(display, False);
    printf("close %.6f\n", at);
    return 0;
}

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xprobe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    if (argc == 6 && strcmp(argv[1], "map") == 0) {
        return watch_map(display, atoi(argv[2]), atoi(argv[3]), strtol(argv[4], NULL, 16), atoi(argv[5]));
    }
    if (argc == 6 && strcmp(argv[1], "frames") == 0) {
        return count_frames(display, strtoul(argv[2], NULL, 0), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    }
    if (argc == 4 && strcmp(argv[1], "close") == 0) {
        return close_window(display, strtoul(argv[2], NULL, 0), argv[3]);
    }
    fprintf(stderr, "usage: xprobe map X Y RRGGBB TIMEOUT_MS | frames WINDOW X Y DURATION_MS | close WINDOW key|wm\n");
    return 2;
}
