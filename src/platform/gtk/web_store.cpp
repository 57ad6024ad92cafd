#include "platform/gtk/web_store.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace tessaryn::gtk {
namespace {

// The fixed start of every SQLite database file, and the header it belongs to.
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
constexpr std::size_t kHeaderSize = 100;
// What SQLite keeps beside a database while it writes to it; they go with it.
constexpr std::array<const char*, 3> kCompanions{"-wal", "-shm", "-journal"};
constexpr const char* kAsideSuffix = ".unreadable";

std::uint32_t big_endian(const unsigned char* bytes, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
}

// Why the file at `path` cannot be a readable database; empty when it can.
std::string why_unreadable(const char* path, std::uint64_t file_size) {
    FILE* file = g_fopen(path, "rb");
    if (file == nullptr) return g_strerror(errno);
    std::array<unsigned char, kHeaderSize> header{};
    const std::size_t read = std::fread(header.data(), 1, header.size(), file);
    std::fclose(file);
    if (read < header.size() || std::memcmp(header.data(), kSqliteMagic, sizeof kSqliteMagic) != 0) {
        return "not a database";
    }
    // The page size: a power of two from 512 to 32768, or 1 for 65536.
    std::uint32_t page_size = big_endian(&header[16], 2);
    if (page_size == 1) page_size = 65536;
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return "not a database";
    if (file_size % page_size != 0) return "cut short";
    // The size the header gives holds where its change counter matches the one it was written with.
    const std::uint32_t pages = big_endian(&header[28], 4);
    const bool size_valid = pages != 0 && big_endian(&header[24], 4) == big_endian(&header[92], 4);
    if (size_valid && static_cast<std::uint64_t>(pages) * page_size > file_size) return "cut short";
    return {};
}

std::string free_name(const std::string& base) {
    std::string name = base + kAsideSuffix;
    for (int n = 2; g_file_test(name.c_str(), G_FILE_TEST_EXISTS); ++n) {
        name = base + kAsideSuffix + "-" + std::to_string(n);
    }
    return name;
}

}  // namespace

void set_aside_if_unreadable(const char* path, const char* program_name) {
    GStatBuf info{};
    if (g_stat(path, &info) != 0 || info.st_size == 0) return;
    const std::string why = why_unreadable(path, static_cast<std::uint64_t>(info.st_size));
    if (why.empty()) return;
    const std::string aside = free_name(path);
    if (g_rename(path, aside.c_str()) != 0) {
        std::fprintf(stderr, "%s: the store %s cannot be read (%s) nor set aside (%s); log-ins are not kept\n",
                     program_name, path, why.c_str(), g_strerror(errno));
        return;
    }
    for (const char* companion : kCompanions) {
        const std::string from = std::string(path) + companion;
        if (g_file_test(from.c_str(), G_FILE_TEST_EXISTS)) g_rename(from.c_str(), (aside + companion).c_str());
    }
    std::fprintf(stderr, "%s: the store %s could not be read (%s); it is kept as %s and a new one is made\n",
                 program_name, path, why.c_str(), aside.c_str());
}

}  // namespace tessaryn::gtk
