/*
 * Reads an X11 window's frame extents from its _NET_FRAME_EXTENTS property, taking the four
 * cardinals in the property's order. frame_extents reads what is there now; request_frame_extents
 * asks the window manager to set the property, then runs the default main context until it can be
 * read or the timeout fires. A window that is not an X11 window gets no extents.
 */
#include "platform/gtk/x11_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace tessaryn::gtk {
namespace {

gboolean on_answer_timeout(gpointer timed_out) {
    *static_cast<bool*>(timed_out) = true;
    return G_SOURCE_REMOVE;
}

}  // namespace

std::optional<FrameExtents> frame_extents(GdkWindow* window) {
    if (!GDK_IS_X11_WINDOW(window)) return std::nullopt;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, GDK_WINDOW_XID(window), property, 0, 4, False, XA_CARDINAL,
                                          &type, &format, &count, &remaining, &data);
    std::optional<FrameExtents> extents;
    // An absent property (type None), another type or format, or fewer than four values all give
    // no extents.
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        extents = FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                               static_cast<int>(values[3])};
    }
    if (data != nullptr) XFree(data);
    return extents;
}

FrameExtents request_frame_extents(GdkWindow* window, int timeout_ms) {
    if (!GDK_IS_X11_WINDOW(window)) return {};
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = GDK_WINDOW_XID(window);
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Sent to the root window with these masks so that the window manager receives it, and flushed
    // so that it leaves before the wait.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(display);

    // The answer is a property change on the window, which wakes the main context.
    bool timed_out = false;
    const guint timeout = g_timeout_add(static_cast<guint>(timeout_ms), on_answer_timeout, &timed_out);
    std::optional<FrameExtents> extents = frame_extents(window);
    // The property may be there already, so it is read before any wait; each iteration blocks
    // until some source of the main context dispatches, which may run other handlers of the
    // program.
    while (!extents && !timed_out) {
        g_main_context_iteration(nullptr, TRUE);
        extents = frame_extents(window);
    }
    // Removed only when it has not fired, since a fired source is gone already; it must not
    // outlive this call, as it writes to the local flag.
    if (!timed_out) g_source_remove(timeout);
    return extents.value_or(FrameExtents{});
}

}  // namespace tessaryn::gtk
