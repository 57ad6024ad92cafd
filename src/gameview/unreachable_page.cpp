#include "gameview/unreachable_page.h"

#include <utility>

#include "resources/texts.h"

namespace tessaryn {
namespace {

// The view starts 8 pixels left of and 32 above the client area, and the window shows about
// 1000 x 590 pixels of it: the box keeps well inside that. No '#' and no '%', so that the page
// also passes whole as the rest of an about: address.
constexpr std::string_view kPageHead =
    "<!DOCTYPE html><html><head><title>";
constexpr std::string_view kPageStyle =
    "</title><style>"
    "html,body{margin:0;background:rgb(240,240,240);color:rgb(32,32,32);font-family:sans-serif}"
    "div{position:absolute;left:48px;top:72px;width:880px}"
    "h1{font-size:24px;margin:0 0 20px}"
    "p{font-size:16px;margin:8px 0}"
    "</style></head><body><div><h1>";

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string filled(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    std::string out(text);
    for (const auto& [name, value] : fields) {
        if (const auto at = out.find(name); at != std::string::npos) out.replace(at, name.size(), value);
    }
    return out;
}

}  // namespace

std::string host_of(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::string(url);
    auto authority = url.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return std::string(authority);
}

std::string unreachable_page(std::string_view url, std::string_view heading, std::string_view reason,
                             std::optional<std::int32_t> retry_in_s) {
    const std::string refresh(texts::kRefreshText);
    const std::string next_step = retry_in_s ? filled(texts::kRetryLater, {{"{seconds}", std::to_string(*retry_in_s)},
                                                                            {"{refresh}", refresh}})
                                             : filled(texts::kReloadByHand, {{"{refresh}", refresh}});
    std::string page(kPageHead);
    page += heading;
    page += kPageStyle;
    page += heading;
    page += "</h1><p>";
    page += texts::kServerLabel;
    page += escaped(host_of(url));
    page += "</p><p>";
    page += texts::kReasonLabel;
    page += reason;
    page += "</p><p>";
    page += next_step;
    page += "</p></div></body></html>";
    return page;
}

}  // namespace tessaryn
