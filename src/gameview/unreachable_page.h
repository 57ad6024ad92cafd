// The game view's own page, shown in place of a page that could not be shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaryn {

// The host (and port) of `url`; the whole URL where it names no host.
std::string host_of(std::string_view url);

// An HTML page in the program's code page that names the host of `url` and the reason in a
// few words and says how the game comes back: by itself in `retry_in_s` seconds, or by the
// refresh button. Laid out inside the part of the view that the window shows.
std::string unreachable_page(std::string_view url, std::string_view heading, std::string_view reason,
                             std::optional<std::int32_t> retry_in_s);

}  // namespace tessaryn
