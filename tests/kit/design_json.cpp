// Prints the program's design as the core holds it, as one JSON object, for the tests and the
// benchmark to check the real program against: the window, the controls with their settings,
// the tab cycle, the footer frame's colours band by band, the web addresses, the texts and the
// program's id towards the desktop.
//
// The texts are in the program's code page, GBK; each is written as {"gbk": "<hex bytes>"} and
// decoded by the reader. Control names are UTF-8 in the source and are written as they are.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "app/design.h"
#include "app/main_window.h"
#include "panel/label_painting.h"
#include "resources/sites.h"
#include "resources/texts.h"

namespace {

using namespace tessaryn;

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string gbk(std::string_view text) {
    std::string out = "{\"gbk\": \"";
    for (const unsigned char c : text) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        out += hex;
    }
    return out + "\"}";
}

std::string number(std::int64_t value) { return std::to_string(value); }

std::string boolean(bool value) { return value ? "true" : "false"; }

std::string colour(Rgb rgb) { return "[" + number(rgb.r) + ", " + number(rgb.g) + ", " + number(rgb.b) + "]"; }

std::string font(const FontDesign& f) {
    return "{\"face\": " + gbk(f.face) + ", \"char_height\": " + number(f.char_height) +
           ", \"weight\": " + number(f.weight) + "}";
}

// The frame's stops, and the colour of each of its bands' rows (or columns) from the outer edge
// in, as the program paints them.
std::string frame(const GradientFrame& f) {
    std::string stops, bands;
    for (const Rgb& stop : f.stops) stops += (stops.empty() ? "" : ", ") + colour(stop);
    for (std::int32_t i = 0; i < f.width; ++i) {
        bands += (bands.empty() ? "" : ", ") + colour(gradient_colour(f.stops, i, f.width));
    }
    return "{\"width\": " + number(f.width) + ", \"stops\": [" + stops + "], \"band\": [" + bands + "]}";
}

struct OwnSettings {
    std::string operator()(const TimerDesign& t) const {
        return "\"kind\": \"timer\", \"period_ms\": " + number(t.period_ms);
    }
    std::string operator()(const PushButtonDesign& b) const {
        return "\"kind\": \"push_button\", \"text\": " + gbk(b.text) + ", \"font\": " + font(b.font);
    }
    std::string operator()(const LabelDesign& l) const {
        return "\"kind\": \"label\", \"text\": " + gbk(l.text) + ", \"text_colour\": " + colour(l.text_colour) +
               ", \"background\": " + quoted(l.background == LabelBackground::black ? "black" : "button_face") +
               ", \"frame\": " + (l.frame ? frame(*l.frame) : "null") +
               ", \"font\": " + (l.font ? font(*l.font) : "null");
    }
    std::string operator()(const WebViewDesign& w) const {
        return "\"kind\": \"web_view\", \"font_size\": " + number(w.FontSize) + ", \"offline\": " +
               boolean(w.Offline) + ", \"silent\": " + boolean(w.Silent) + ", \"url\": " + quoted(w.url);
    }
};

std::string control(const ControlDesign& c) {
    const CommonSettings& s = c.common;
    return "{\"name\": " + quoted(c.name) + ", \"rect\": [" + number(s.left) + ", " + number(s.top) + ", " +
           number(s.width) + ", " + number(s.height) + "], \"visible\": " + boolean(s.visible) +
           ", \"disable\": " + boolean(s.disable) + ", \"tab_stop\": " + boolean(s.tab_stop) +
           ", \"tab_position\": " + number(s.tab_position) + ", " + std::visit(OwnSettings{}, c.own) + "}";
}

std::string design_json() {
    const Design& d = design();
    std::string controls, cycle;
    for (const ControlDesign& c : d.controls) controls += (controls.empty() ? "\n  " : ",\n  ") + control(c);
    for (const ControlId id : tab_cycle(d)) {
        cycle += (cycle.empty() ? "" : ", ") + quoted(d.controls[static_cast<std::size_t>(id)].name);
    }

    const std::pair<std::string_view, std::string_view> sites[] = {
        {"maker_host", sites::kMakerHost},
        {"game_entry_url", sites::kGameEntryUrl},
        {"maker_site_url", sites::kMakerSiteUrl},
        {"maker_software_site_url", sites::kMakerSoftwareSiteUrl},
        {"first_partner_site_url", sites::kFirstPartnerSiteUrl},
        {"second_partner_site_url", sites::kSecondPartnerSiteUrl},
    };
    const std::pair<std::string_view, std::string> texts[] = {
        {"refresh", std::string(texts::kRefreshText)},
        {"error_title", std::string(texts::kErrorTitle)},
        {"error_message", std::string(texts::kErrorMessage)},
        {"unreachable_heading", std::string(texts::kUnreachableHeading)},
        {"page_ended_heading", std::string(texts::kPageEndedHeading)},
        {"not_responding_heading", std::string(texts::kNotRespondingHeading)},
        {"server_label", std::string(texts::kServerLabel)},
        {"reason_label", std::string(texts::kReasonLabel)},
        {"no_network_reason", std::string(texts::kNoNetworkReason)},
        {"refused_reason", std::string(texts::kRefusedReason)},
        {"timed_out_reason", std::string(texts::kTimedOutReason)},
        {"host_not_found_reason", std::string(texts::kHostNotFoundReason)},
        {"certificate_reason", std::string(texts::kCertificateReason)},
        {"no_response_reason", std::string(texts::kNoResponseReason)},
        {"other_network_reason", std::string(texts::kOtherNetworkReason)},
        {"crashed_reason", std::string(texts::kCrashedReason)},
        {"memory_limit_reason", std::string(texts::kMemoryLimitReason)},
        {"not_responding_reason", std::string(texts::kNotRespondingReason)},
        {"retry_later", std::string(texts::kRetryLater)},
        {"reload_by_hand", std::string(texts::kReloadByHand)},
        {"footer", texts::footer_text()},
    };
    std::string site_list, text_list;
    for (const auto& [key, url] : sites) site_list += (site_list.empty() ? "" : ", ") + quoted(key) + ": " + quoted(url);
    for (const auto& [key, text] : texts) text_list += (text_list.empty() ? "\n  " : ",\n  ") + quoted(key) + ": " + gbk(text);

    return "{\"app_id\": " + quoted(TESSARYN_APP_ID) + ",\n\"window\": {\"size\": [" + number(d.window.size.width) + ", " + number(d.window.size.height) +
           "], \"title\": " + gbk(d.window.title) + ", \"esc_closes\": " + boolean(d.window.esc_closes) + "},\n" +
           "\"controls\": [" + controls + "\n],\n\"tab_cycle\": [" + cycle + "],\n\"sites\": {" + site_list +
           "},\n\"texts\": {" + text_list + "\n}}\n";
}

}  // namespace

int main() {
    const std::string json = design_json();
    return std::fwrite(json.data(), 1, json.size(), stdout) == json.size() ? 0 : 1;
}
