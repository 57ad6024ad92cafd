// What a page in a web view may do beyond its own view, as the engine lets the program decide it.
// A page never changes the window, shows a dialog, is granted a permission or gets a file saved;
// what it wants saved goes to the core as a download request, and the core decides what of it
// reaches the default browser.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

namespace tessaryn::gtk {

// Receives each download a page asks for: its URL, and whether the player's click or key press
// started it.
using DownloadRequested = std::function<void(std::string_view url, bool user_gesture)>;

// Once for the web context, before any view: every download is cancelled as it starts and
// handed to the page policy of the view it came from.
void stop_downloads(WebKitWebContext* context);

// The settings and answers of the engine for one view; lives as long as the view.
void apply_page_policy(WebKitWebView* view, DownloadRequested download_requested);

}  // namespace tessaryn::gtk
