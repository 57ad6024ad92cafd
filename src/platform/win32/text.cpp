#include "platform/win32/text.h"

#include <windows.h>

namespace tessaryn::win32 {
namespace {

constexpr UINT kGbk = 936;

}  // namespace

std::wstring from_gbk(std::string_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int wide_length = MultiByteToWideChar(kGbk, 0, text.data(), length, nullptr, 0);
    if (wide_length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(kGbk, 0, text.data(), length, wide.data(), wide_length);
    return wide;
}

std::string to_gbk(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int narrow_length = WideCharToMultiByte(kGbk, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow_length <= 0) return {};
    std::string narrow(static_cast<std::size_t>(narrow_length), '\0');
    WideCharToMultiByte(kGbk, 0, text.data(), length, narrow.data(), narrow_length, nullptr, nullptr);
    return narrow;
}

}  // namespace tessaryn::win32
