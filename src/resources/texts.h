// The program's texts, in its code page, GBK. Each line above a text shows what it reads.
#pragma once

#include <string>
#include <string_view>

namespace tessaryn::texts {

// 刷新游戏
inline constexpr std::string_view kRefreshText = "\xCB\xA2\xD0\xC2\xD3\xCE\xCF\xB7";
// 更多辅助下载
inline constexpr std::string_view kMoreDownloadsText = "\xB8\xFC\xB6\xE0\xB8\xA8\xD6\xFA\xCF\xC2\xD4\xD8";
// Zentora游戏网
inline constexpr std::string_view kMakerGamesText = "Zentora\xD3\xCE\xCF\xB7\xCD\xF8";
// Zentora软件站
inline constexpr std::string_view kMakerSoftwareText = "Zentora\xC8\xED\xBC\xFE\xD5\xBE";
// Kelvaro下载站
inline constexpr std::string_view kKelvaroText = "Kelvaro\xCF\xC2\xD4\xD8\xD5\xBE";
// Dravon下载站
inline constexpr std::string_view kDravonText = "Dravon\xCF\xC2\xD4\xD8\xD5\xBE";
// 合作站点
inline constexpr std::string_view kPartnerCaptionText = "\xBA\xCF\xD7\xF7\xD5\xBE\xB5\xE3";
// 微软雅黑
inline constexpr std::string_view kFontFace = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";
// 错误
inline constexpr std::string_view kErrorTitle = "\xB4\xED\xCE\xF3";
// 程序运行时出现错误：启动窗口载入失败。
inline constexpr std::string_view kErrorMessage = "\xB3\xCC\xD0\xF2\xD4\xCB\xD0\xD0\xCA\xB1\xB3\xF6\xCF\xD6\xB4\xED\xCE\xF3\xA3\xBA\xC6\xF4\xB6\xAF\xB4\xB0\xBF\xDA\xD4\xD8\xC8\xEB\xCA\xA7\xB0\xDC\xA1\xA3";

// The game view's own page when the game cannot be shown. {seconds} and {refresh} are filled in
// when the page is made.
// 无法连接到游戏
inline constexpr std::string_view kUnreachableHeading = "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xB5\xBD\xD3\xCE\xCF\xB7";
// 游戏页面已停止运行
inline constexpr std::string_view kPageEndedHeading = "\xD3\xCE\xCF\xB7\xD2\xB3\xC3\xE6\xD2\xD1\xCD\xA3\xD6\xB9\xD4\xCB\xD0\xD0";
// 游戏页面没有响应
inline constexpr std::string_view kNotRespondingHeading = "\xD3\xCE\xCF\xB7\xD2\xB3\xC3\xE6\xC3\xBB\xD3\xD0\xCF\xEC\xD3\xA6";
// 服务器：
inline constexpr std::string_view kServerLabel = "\xB7\xFE\xCE\xF1\xC6\xF7\xA3\xBA";
// 原因：
inline constexpr std::string_view kReasonLabel = "\xD4\xAD\xD2\xF2\xA3\xBA";
// 网络不可用
inline constexpr std::string_view kNoNetworkReason = "\xCD\xF8\xC2\xE7\xB2\xBB\xBF\xC9\xD3\xC3";
// 连接被拒绝
inline constexpr std::string_view kRefusedReason = "\xC1\xAC\xBD\xD3\xB1\xBB\xBE\xDC\xBE\xF8";
// 连接超时
inline constexpr std::string_view kTimedOutReason = "\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1";
// 找不到服务器
inline constexpr std::string_view kHostNotFoundReason = "\xD5\xD2\xB2\xBB\xB5\xBD\xB7\xFE\xCE\xF1\xC6\xF7";
// 安全连接失败
inline constexpr std::string_view kCertificateReason = "\xB0\xB2\xC8\xAB\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC";
// 服务器没有响应
inline constexpr std::string_view kNoResponseReason = "\xB7\xFE\xCE\xF1\xC6\xF7\xC3\xBB\xD3\xD0\xCF\xEC\xD3\xA6";
// 网络错误
inline constexpr std::string_view kOtherNetworkReason = "\xCD\xF8\xC2\xE7\xB4\xED\xCE\xF3";
// 页面进程意外结束
inline constexpr std::string_view kCrashedReason = "\xD2\xB3\xC3\xE6\xBD\xF8\xB3\xCC\xD2\xE2\xCD\xE2\xBD\xE1\xCA\xF8";
// 页面占用内存过多
inline constexpr std::string_view kMemoryLimitReason = "\xD2\xB3\xC3\xE6\xD5\xBC\xD3\xC3\xC4\xDA\xB4\xE6\xB9\xFD\xB6\xE0";
// 页面长时间没有响应
inline constexpr std::string_view kNotRespondingReason = "\xD2\xB3\xC3\xE6\xB3\xA4\xCA\xB1\xBC\xE4\xC3\xBB\xD3\xD0\xCF\xEC\xD3\xA6";
// 将在 {seconds} 秒后自动重试，点击右侧的“{refresh}”可立即重试。
inline constexpr std::string_view kRetryLater = "\xBD\xAB\xD4\xDA {seconds} \xC3\xEB\xBA\xF3\xD7\xD4\xB6\xAF\xD6\xD8\xCA\xD4\xA3\xAC\xB5\xE3\xBB\xF7\xD3\xD2\xB2\xE0\xB5\xC4\xA1\xB0{refresh}\xA1\xB1\xBF\xC9\xC1\xA2\xBC\xB4\xD6\xD8\xCA\xD4\xA1\xA3";
// 点击右侧的“{refresh}”重新载入游戏。
inline constexpr std::string_view kReloadByHand = "\xB5\xE3\xBB\xF7\xD3\xD2\xB2\xE0\xB5\xC4\xA1\xB0{refresh}\xA1\xB1\xD6\xD8\xD0\xC2\xD4\xD8\xC8\xEB\xD3\xCE\xCF\xB7\xA1\xA3";

// ZentoraTessaryn桌面版VSP1内测版, 20 spaces, 更多辅助尽在Zentora游戏网(<maker host>)
std::string window_title();

// 该软件由Zentora游戏网倾力制作，目前的功能就是一个桌面版，便于玩家PC平台的操作。更多页游辅助尽在Zentora游戏网(<maker host>)
std::string footer_text();

}  // namespace tessaryn::texts
