// Programs started from this one: the default browser, and the environment it inherits. The
// program changes a few variables of its own environment at start, for itself and the engine's
// processes; a program launched from it gets them back as the program found them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaryn::gtk {

// Set at start to an address that cannot be connected to where the session has no message bus.
inline constexpr const char* kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";
// Set at start where the user has not set it: the game view never uses the engine's GPU renderer.
inline constexpr const char* kNoDmabufRenderer = "WEBKIT_DISABLE_DMABUF_RENDERER";
// The sound server hears the Chinese name from the web process's PulseAudio client library,
// which takes the properties it overrides, in UTF-8, from this variable of the environment.
inline constexpr const char* kSoundPropertiesVariable = "PULSE_PROP_OVERRIDE";

// What the program changed of those variables at start.
struct LaunchEnvironment {
    std::optional<std::string> sound_properties;  // the variable as the program found it
    bool session_bus_kept_off = false;
    bool no_dmabuf_renderer_set_here = false;
};

// Opens `url` in the desktop's default handler of its scheme, with the environment the program
// was started with; returns once the handler is started.
void open_in_default_browser(std::string_view url, const LaunchEnvironment& environment);

}  // namespace tessaryn::gtk
