// The game view on Windows: a child window that hosts the system web browser control as an
// embedded OLE object, with a container of our own around it.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <oleidl.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace tessaryn::win32 {

class BrowserEvents;
class ClientSite;
class InPlaceFrame;

class BrowserHost {
public:
    // Creates the host window, hidden, at `rect` in `parent`'s client area and embeds the browser
    // on its whole client area. Null when the browser cannot be embedded or offers no
    // IWebBrowser2; then nothing that was made is left. The top-level page's arrival and failed
    // navigations go to `events` as those of control `id`.
    static std::unique_ptr<BrowserHost> create(HWND parent, ControlId id, const Rect& rect, DesktopEvents& events);

    // Destroys the host window if it still exists, and with it the browser.
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    HWND window() const { return window_; }

    // The browser's control interface; null once the host window is destroyed.
    IWebBrowser2* browser() const { return browser_; }

    void navigate(std::wstring_view url);
    // Shows the program's own page `html` through the about: protocol, which shows the rest of
    // the address as the page. Its arrival, or its failure where the control cannot show it, is
    // not reported.
    void show_own_page(std::wstring_view html);

    // The browser's events of a navigation in the top-level page or a frame (`from`).
    // `cancel_error_page` is set where the core shows its own page instead.
    void navigation_failed(IDispatch* from, const std::wstring& url, std::int32_t status_code,
                           bool& cancel_error_page);
    void navigation_completed(IDispatch* from, const std::wstring& url);

    // Offers a keyboard message meant for a window inside the host to the browser, so that its
    // own keys work in the page. True when the browser took it.
    bool translate_accelerator(MSG& message);

    static void register_window_class(HINSTANCE instance);

private:
    BrowserHost() = default;

    bool embed();
    void listen_to_browser();
    bool is_top_level(IDispatch* from) const;
    void keep_browser_on_client_area();
    void pass_focus_to_browser();
    void release_browser();
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    ControlId id_ = 0;
    DesktopEvents* events_ = nullptr;
    bool showing_own_page_ = false;  // the program's own page is what the browser was last told to show
    HWND window_ = nullptr;
    ClientSite* site_ = nullptr;
    InPlaceFrame* frame_ = nullptr;
    IStorage* storage_ = nullptr;
    IOleObject* object_ = nullptr;
    IOleInPlaceObject* in_place_ = nullptr;
    IOleInPlaceActiveObject* active_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    BrowserEvents* sink_ = nullptr;
    IConnectionPoint* connection_ = nullptr;
    DWORD connection_cookie_ = 0;
};

}  // namespace tessaryn::win32
