// What the Windows program makes of the browser control's NavigateError status codes.
#include <gtest/gtest.h>

#include <optional>

#include "platform/win32/navigate_error.h"

namespace tessaryn::win32 {
namespace {

// Each row pairs a status with the LoadFailure that load_failure should give. Aborted, terminated
// and cancelled navigations give nullopt, and codes with no named case fall into other.
TEST(NavigateError, StatusCodesAsTheCoreNamesTheFailure) {
    struct Case {
        const char* what;
        std::uint32_t status;
        std::optional<LoadFailure> failure;
    };
    const Case cases[] = {
        {"no Internet session", status::kNoSession, LoadFailure::no_network},
        {"cannot connect", status::kCannotConnect, LoadFailure::refused},
        {"connection timed out", status::kConnectionTimeout, LoadFailure::timed_out},
        {"server or proxy not found", status::kResourceNotFound, LoadFailure::host_not_found},
        {"invalid certificate", status::kInvalidCertificate, LoadFailure::certificate},
        {"security problem", status::kSecurityProblem, LoadFailure::certificate},
        // Wine's urlmon reports a refused or reset connection as a failed download.
        {"download failed", status::kDownloadFailure, LoadFailure::other},
        {"unknown protocol", 0x800C000D, LoadFailure::other},
        {"unspecified error", 0x80004005, LoadFailure::other},
        {"navigation aborted", status::kAborted, std::nullopt},
        {"binding terminated", status::kTerminatedBind, std::nullopt},
        {"cancelled", status::kCancelled, std::nullopt},
    };
    for (const auto& c : cases) {
        // load_failure takes a signed 32-bit status, so the unsigned constants are cast; those
        // with the top bit set arrive as negative numbers.
        EXPECT_EQ(load_failure(static_cast<std::int32_t>(c.status)), c.failure) << c.what;
    }
}

TEST(NavigateError, AnHttpStatusIsAPageTheServerSentNotAFailure) {
    // Small positive values such as HTTP status codes mean the server answered, so none of them is
    // a load failure.
    for (const std::int32_t http_status : {400, 401, 403, 404, 407, 408, 500, 502, 503, 504, 505}) {
        EXPECT_EQ(load_failure(http_status), std::nullopt) << http_status;
    }
}

}  // namespace
}  // namespace tessaryn::win32
