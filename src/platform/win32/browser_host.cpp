/*
 * Hosts the system web browser control in a child window as an embedded OLE object. create makes
 * the window, whose procedure learns its BrowserHost from the creation parameter, then embed
 * builds the container: an InPlaceFrame for the main window, a ClientSite for the host window and
 * a storage in memory, creates and activates the control, and connects a BrowserEvents sink. The
 * sink passes navigation events to navigation_failed and navigation_completed, which keep only the
 * top-level page's and report them to DesktopEvents with the address in GBK. The window procedure
 * keeps the browser on the client area, passes focus to it and releases every COM object on
 * WM_DESTROY.
 */
#include "platform/win32/browser_host.h"

#include <exdispid.h>
#include <ocidl.h>
#include <ole2.h>

#include <initializer_list>

#include "platform/win32/navigate_error.h"
#include "platform/win32/text.h"

namespace tessaryn::win32 {
namespace {

// Registered by register_window_class, which has to run before any create.
constexpr wchar_t kHostClass[] = L"TessarynBrowserHost";

RECT client_rect(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

// Nulls the pointer, so that a second call on the same field does nothing; release_browser can run
// from WM_DESTROY and again from the destructor.
template <typename Interface>
void release(Interface*& pointer) {
    if (pointer) pointer->Release();
    pointer = nullptr;
}

// The reference count that every object of the container shares; the object deletes itself
// when the last reference goes.
class RefCounted {
protected:
    // Virtual, so that the delete in drop_reference runs the derived destructor, such as
    // ClientSite's, which lets go of its frame.
    virtual ~RefCounted() = default;
    ULONG add_reference() { return ++references_; }
    ULONG drop_reference() {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    // Starts at one: the reference of whoever called new, held in BrowserHost's fields and given
    // up through release().
    ULONG references_ = 1;
};

// QueryInterface of an object that serves every interface in `iids` through the one pointer `self`.
template <typename Interface>
HRESULT query_one_of(Interface* self, REFIID iid, std::initializer_list<IID> iids, void** object) {
    // Every listed IID gets the same pointer, which works only because each listed interface is
    // `Interface` itself or one of its bases in a single chain.
    for (const IID& served : iids) {
        if (iid == served) {
            *object = self;
            self->AddRef();
            return S_OK;
        }
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The value behind an event argument, which the browser passes by reference.
const VARIANT& dereferenced(const VARIANT& argument) {
    // Only a reference to a VARIANT is followed, one level; any other by-reference type comes back
    // as it is, so the readers below give empty text, zero or null for it.
    if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal) return *argument.pvarVal;
    return argument;
}

std::wstring text_of(const VARIANT& argument) {
    const VARIANT& value = dereferenced(argument);
    // Anything but a non-null BSTR gives empty text; the length comes from the BSTR itself, so
    // embedded nulls are kept.
    if (value.vt != VT_BSTR || !value.bstrVal) return {};
    return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
}

std::int32_t integer_of(const VARIANT& argument) {
    const VARIANT& value = dereferenced(argument);
    return value.vt == VT_I4 ? static_cast<std::int32_t>(value.lVal) : 0;
}

IDispatch* dispatch_of(const VARIANT& argument) {
    const VARIANT& value = dereferenced(argument);
    // Borrowed, not AddRef'd: valid only during the event.
    return value.vt == VT_DISPATCH ? value.pdispVal : nullptr;
}

bool is_about_address(std::wstring_view url) {
    constexpr std::wstring_view kAbout = L"about:";
    // Compares the first six characters ignoring case, so "About:blank" counts; an address shorter
    // than "about:" never does.
    return url.size() >= kAbout.size() && CompareStringOrdinal(url.data(), static_cast<int>(kAbout.size()),
                                                               kAbout.data(), static_cast<int>(kAbout.size()),
                                                               TRUE) == CSTR_EQUAL;
}

}  // namespace

// The browser's navigation events (DWebBrowserEvents2), passed on to the host while it lives.
// The arguments of an event come in reverse order.
class BrowserEvents final : public IDispatch, private RefCounted {
public:
    explicit BrowserEvents(BrowserHost* host) : host_(host) {}

    // The host is going; events that still come are dropped.
    void detach() { host_ = nullptr; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return query_one_of(static_cast<IDispatch*>(this), iid, {IID_IUnknown, IID_IDispatch, DIID_DWebBrowserEvents2},
                            object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return add_reference(); }
    STDMETHODIMP_(ULONG) Release() override { return drop_reference(); }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    STDMETHODIMP Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        // Dropped events still answer S_OK, so that the browser goes on as though they were
        // handled.
        if (!host_ || !parameters) return S_OK;
        const VARIANT* arguments = parameters->rgvarg;
        switch (event) {
        case DISPID_NAVIGATEERROR:
            // pDisp, URL, TargetFrameName, StatusCode, Cancel
            if (parameters->cArgs == 5 && arguments[0].vt == (VT_BYREF | VT_BOOL) && arguments[0].pboolVal) {
                bool cancel = false;
                host_->navigation_failed(dispatch_of(arguments[4]), text_of(arguments[3]),
                                         integer_of(arguments[1]), cancel);
                // Only ever set to true; where the host does not cancel, the browser's own value
                // stays.
                if (cancel) *arguments[0].pboolVal = VARIANT_TRUE;
            }
            break;
        case DISPID_NAVIGATECOMPLETE2:
            // pDisp, URL
            if (parameters->cArgs == 2) host_->navigation_completed(dispatch_of(arguments[1]), text_of(arguments[0]));
            break;
        }
        return S_OK;
    }

private:
    BrowserHost* host_;
};

// The frame around the browser as the browser sees it: the main window, with no menus, tool
// space or accelerators of its own.
class InPlaceFrame final : public IOleInPlaceFrame, private RefCounted {
public:
    explicit InPlaceFrame(HWND main_window) : main_window_(main_window) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return query_one_of(static_cast<IOleInPlaceFrame*>(this), iid,
                            {IID_IUnknown, IID_IOleWindow, IID_IOleInPlaceUIWindow, IID_IOleInPlaceFrame}, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return add_reference(); }
    STDMETHODIMP_(ULONG) Release() override { return drop_reference(); }

    STDMETHODIMP GetWindow(HWND* window) override {
        *window = main_window_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // No tool space is ever offered, so the browser puts no toolbars on the main window.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS widths) override {
        // A null width list means the object wants no border space, which is the one request that
        // can be met.
        return widths ? INPLACE_E_NOTOOLSPACE : S_OK;
    }
    // The host offers the active object's keys to it from the message loop itself.
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE: the frame has no accelerators of its own, so the key is not taken.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    HWND main_window_;
};

// The browser's place in the host window: always the host's whole client area.
class ClientSite final : public IOleClientSite, public IOleInPlaceSite, private RefCounted {
public:
    // The site holds a reference to its frame until its destructor, so the frame lives as long as
    // any site using it.
    ClientSite(HWND host, InPlaceFrame* frame) : host_(host), frame_(frame) { frame_->AddRef(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        // IUnknown is always answered through the IOleClientSite base, so that identity
        // comparisons of this object agree.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
            *object = static_cast<IOleClientSite*>(this);
        } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
            *object = static_cast<IOleInPlaceSite*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return add_reference(); }
    STDMETHODIMP_(ULONG) Release() override { return drop_reference(); }

    // IOleClientSite: an embedding that is never saved and lives in no document.
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = host_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO frame_info) override {
        *frame = frame_;
        frame_->AddRef();
        *document = nullptr;
        *position = client_rect(host_);
        *clip = *position;
        frame_info->fMDIApp = FALSE;
        frame_->GetWindow(&frame_info->hwndFrame);
        frame_info->haccel = nullptr;
        frame_info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    // The browser keeps the host's whole client area whatever place it asks for.
    STDMETHODIMP OnPosRectChange(LPCRECT) override {
        IOleInPlaceObject* in_place = nullptr;
        // Without the object, or without its IOleInPlaceObject, the request is only acknowledged.
        if (object_ && SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject,
                                                         reinterpret_cast<void**>(&in_place)))) {
            const RECT rect = client_rect(host_);
            in_place->SetObjectRects(&rect, &rect);
            in_place->Release();
        }
        return S_OK;
    }

    // The embedded object, known once it exists; not a reference of its own, since the object
    // holds this site.
    void set_object(IOleObject* object) { object_ = object; }

private:
    // Private, so that only drop_reference, on the last release, destroys a site.
    ~ClientSite() override { frame_->Release(); }

    HWND host_;
    InPlaceFrame* frame_;
    IOleObject* object_ = nullptr;
};

void BrowserHost::register_window_class(HINSTANCE instance) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The white shows only where the browser does not cover the host window.
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kHostClass;
    // The result is not checked; a class registered already stays as it was.
    RegisterClassExW(&window_class);
}

std::unique_ptr<BrowserHost> BrowserHost::create(HWND parent, ControlId id, const Rect& rect, DesktopEvents& events) {
    // The constructor is private, so the host is made with new here rather than with make_unique.
    std::unique_ptr<BrowserHost> host(new BrowserHost());
    host->id_ = id;
    host->events_ = &events;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Clipping its children too keeps the white background from flashing over the page.
    host->window_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect.left,
                                    rect.top, rect.width, rect.height, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, host.get());
    // Returning null destroys the host through its unique_ptr.
    if (!host->window_) return nullptr;
    if (!host->embed()) return nullptr;  // the destructor takes away what was made
    return host;
}

bool BrowserHost::embed() {
    HWND main_window = GetParent(window_);
    // Frame and site each start with the one reference held in frame_ and site_.
    frame_ = new InPlaceFrame(main_window);
    site_ = new ClientSite(window_, frame_);

    // The object wants a storage to start from; one in memory serves, since nothing is saved.
    ILockBytes* bytes = nullptr;
    // TRUE has the memory freed with the ILockBytes; the storage keeps its own reference to it, so
    // this one can go once the storage is made.
    if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes))) return false;
    const HRESULT made = StgCreateDocfileOnILockBytes(
        bytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0, &storage_);
    bytes->Release();
    if (FAILED(made)) return false;

    if (FAILED(OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr,
                         static_cast<IOleClientSite*>(site_), storage_, reinterpret_cast<void**>(&object_)))) {
        // Reset so that release_browser does not release whatever the failed call left.
        object_ = nullptr;
        return false;
    }
    // Lets the site reposition the object in OnPosRectChange.
    site_->set_object(object_);
    OleSetContainedObject(object_, TRUE);

    RECT area = client_rect(window_);
    // In-place activation on the host window, over its whole client area; failure leaves create
    // returning null.
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0,
                               window_, &area))) {
        return false;
    }
    if (FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)))) {
        browser_ = nullptr;
        return false;
    }
    // Optional: without it the browser is not resized with the host window and is not deactivated
    // first when released.
    if (FAILED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&in_place_)))) {
        in_place_ = nullptr;
    }
    // Optional: without it the browser's own keys are not offered to it.
    if (FAILED(object_->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active_)))) {
        active_ = nullptr;
    }
    keep_browser_on_client_area();
    listen_to_browser();
    return true;
}

// Without the browser's events the view still works; it only reports no navigations.
void BrowserHost::listen_to_browser() {
    IConnectionPointContainer* container = nullptr;
    if (FAILED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        return;
    }
    const HRESULT found = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &connection_);
    container->Release();
    if (FAILED(found)) {
        connection_ = nullptr;
        return;
    }
    // The sink's first reference is held in sink_; Advise takes a reference of its own until
    // Unadvise.
    sink_ = new BrowserEvents(this);
    if (FAILED(connection_->Advise(static_cast<IDispatch*>(sink_), &connection_cookie_))) {
        release(connection_);
        // Both fields end null, so release_browser has no connection to undo.
        release(sink_);
    }
}

void BrowserHost::navigate(std::wstring_view url) {
    if (!browser_) return;
    // Cleared here and set again by show_own_page after its call, so only an own page leaves it
    // set.
    showing_own_page_ = false;
    // Allocated with the view's length, so the view need not be null-terminated; an allocation
    // failure navigates nowhere.
    BSTR address = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    if (!address) return;
    // Empty VARIANTs leave the flags, target frame, post data and headers at the browser's
    // defaults.
    VARIANT none;
    VariantInit(&none);
    browser_->Navigate(address, &none, &none, &none, &none);
    SysFreeString(address);
}

void BrowserHost::show_own_page(std::wstring_view html) {
    // The page becomes the address itself, e.g. "<b>Hi</b>" is navigated to as "about:<b>Hi</b>".
    navigate(L"about:" + std::wstring(html));
    showing_own_page_ = true;
}

// The top-level browser is the control itself; a frame's is another object.
bool BrowserHost::is_top_level(IDispatch* from) const {
    if (!from || !browser_) return false;
    IUnknown* theirs = nullptr;
    IUnknown* ours = nullptr;
    // Two interface pointers belong to the same COM object exactly when their IUnknown pointers
    // are equal.
    const bool same = SUCCEEDED(from->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs))) &&
                      SUCCEEDED(browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ours))) &&
                      theirs == ours;
    // Both references are given up whatever the comparison gave; release skips a null one.
    release(theirs);
    release(ours);
    return same;
}

void BrowserHost::navigation_failed(IDispatch* from, const std::wstring& url, std::int32_t status_code,
                                    bool& cancel_error_page) {
    if (!is_top_level(from)) return;
    // While an own page is shown, an about: address that fails is cancelled without a report; a
    // real address that fails is still reported.
    if (showing_own_page_ && is_about_address(url)) {
        cancel_error_page = true;  // the program's own page is no failure of the game's
        return;
    }
    const auto why = load_failure(status_code);
    // Where load_failure gives no reason, nothing is reported and the browser shows its own error
    // page.
    if (!why) return;
    cancel_error_page = true;
    // The address goes to the core in GBK.
    events_->on_load_failed(id_, to_gbk(url), *why);
}

void BrowserHost::navigation_completed(IDispatch* from, const std::wstring& url) {
    if (!is_top_level(from)) return;
    if (showing_own_page_ && is_about_address(url)) return;
    events_->on_page_arrived(id_, to_gbk(url));
}

BrowserHost::~BrowserHost() {
    // DestroyWindow sends WM_DESTROY, which releases the browser, and WM_NCDESTROY, which clears
    // window_; the call after it then finds every pointer null.
    if (window_) DestroyWindow(window_);
    release_browser();  // for a host whose window could not be made
}

bool BrowserHost::translate_accelerator(MSG& message) {
    if (!active_ || !window_) return false;
    // Only messages for the host window or a window inside it, such as the browser's own, are
    // offered.
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
    // S_OK means the browser used the key; any other answer leaves it to the message loop.
    return active_->TranslateAccelerator(&message) == S_OK;
}

void BrowserHost::keep_browser_on_client_area() {
    if (!in_place_) return;
    const RECT rect = client_rect(window_);
    in_place_->SetObjectRects(&rect, &rect);
}

void BrowserHost::pass_focus_to_browser() {
    if (!object_) return;
    RECT area = client_rect(window_);
    // UI activation, over the whole client area, gives the browser the keyboard.
    object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0, window_, &area);
    // A browser that is active already may leave the focus where it is.
    HWND browser_window = nullptr;
    // Only when the focus is still on the host window itself is it moved to the browser's in-place
    // window.
    if (GetFocus() == window_ && in_place_ && SUCCEEDED(in_place_->GetWindow(&browser_window)) &&
        browser_window) {
        SetFocus(browser_window);
    }
}

void BrowserHost::release_browser() {
    // Unadvise first, so that no new event arrives during the teardown; detach then drops any
    // event the sink still receives.
    if (connection_) connection_->Unadvise(connection_cookie_);
    release(connection_);
    if (sink_) sink_->detach();
    release(sink_);
    release(active_);
    release(browser_);
    // Deactivated in place before its interface is let go.
    if (in_place_) in_place_->InPlaceDeactivate();
    release(in_place_);
    if (object_) {
        // Closed without saving, then cut off from its site, which breaks the reference from the
        // object to the site; the site forgets the object so that OnPosRectChange cannot reach it
        // afterwards.
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        site_->set_object(nullptr);
    }
    release(object_);
    release(storage_);
    // Site before frame: the site's own reference to the frame goes with it, and frame_'s is then
    // the last.
    release(site_);
    release(frame_);
}

LRESULT CALLBACK BrowserHost::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // WM_NCCREATE is among the first messages; any message before it finds no host and goes
        // straight to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* host = reinterpret_cast<BrowserHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (host) {
        switch (message) {
        case WM_SIZE:
            // A host without an IOleInPlaceObject leaves the browser where it is.
            host->keep_browser_on_client_area();
            return 0;
        case WM_SETFOCUS:
            host->pass_focus_to_browser();
            return 0;
        case WM_DESTROY:
            // The browser is released while the host window and its children still exist.
            host->release_browser();
            return 0;
        case WM_NCDESTROY:
            // Cleared so that the destructor does not destroy the window a second time; the
            // message still goes on to DefWindowProcW.
            host->window_ = nullptr;
            break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace tessaryn::win32
