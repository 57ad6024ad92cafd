// What the browser control's NavigateError status tells of a failed navigation. Free of the
// Windows headers, so that the unit tests check it on every platform.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop.h"

namespace tessaryn::win32 {

// The URL moniker errors that the control reports in place of an HTTP status, and the result of
// a navigation stopped on purpose, by their documented values.
namespace status {
inline constexpr std::uint32_t kAborted = 0x80004004;              // E_ABORT
inline constexpr std::uint32_t kNoSession = 0x800C0003;            // INET_E_NO_SESSION
inline constexpr std::uint32_t kCannotConnect = 0x800C0004;        // INET_E_CANNOT_CONNECT
inline constexpr std::uint32_t kResourceNotFound = 0x800C0005;     // INET_E_RESOURCE_NOT_FOUND
inline constexpr std::uint32_t kDownloadFailure = 0x800C0008;      // INET_E_DOWNLOAD_FAILURE
inline constexpr std::uint32_t kConnectionTimeout = 0x800C000B;    // INET_E_CONNECTION_TIMEOUT
inline constexpr std::uint32_t kSecurityProblem = 0x800C000E;      // INET_E_SECURITY_PROBLEM
inline constexpr std::uint32_t kTerminatedBind = 0x800C0018;       // INET_E_TERMINATED_BIND
inline constexpr std::uint32_t kInvalidCertificate = 0x800C0019;   // INET_E_INVALID_CERTIFICATE
inline constexpr std::uint32_t kCancelled = 0x800704C7;            // HRESULT_FROM_WIN32(ERROR_CANCELLED)
}  // namespace status

// The failure as the core names it, or nothing where the status tells of no failure of the
// network: an HTTP status is a page the server sent (404, 500), shown as it comes; a navigation
// stopped on purpose (a new one, Stop) is no failure either.
constexpr std::optional<LoadFailure> load_failure(std::int32_t status_code) {
    if (status_code >= 0) return std::nullopt;
    switch (static_cast<std::uint32_t>(status_code)) {
    case status::kAborted:
    case status::kTerminatedBind:
    case status::kCancelled:
        return std::nullopt;
    case status::kNoSession:
        return LoadFailure::no_network;
    case status::kCannotConnect:
        return LoadFailure::refused;
    case status::kConnectionTimeout:
        return LoadFailure::timed_out;
    case status::kResourceNotFound:  // "the server or proxy was not found"
        return LoadFailure::host_not_found;
    case status::kSecurityProblem:
    case status::kInvalidCertificate:
        return LoadFailure::certificate;
    default:
        return LoadFailure::other;
    }
}

}  // namespace tessaryn::win32
