#pragma once
// The registry stand-in: a small read-only per-user file in the value syntax of Windows .reg
// files, by default ProgramConfigFolder() + "/user.reg" (~/.config/vexascr/user.reg):
//
//     [HKEY_CURRENT_USER\Control Panel\Desktop]
//     "ScreenSaveUsePassword"="1"
//     "ScreenSaveUsePassword"=dword:00000001
//
// Keys are [ROOT\sub\key] headers (HKEY_CURRENT_USER or HKCU and the other predefined roots);
// values are "name"="text" (with \\ and \" escapes), "name"=dword:XXXXXXXX (1 to 8 hex digits),
// "name"=hex:01,02,.. or hex(N):.. (raw bytes of type N, lines may go on after a trailing '\'),
// @= for the key's unnamed value and "name"=- for no value. Key and value names compare without
// regard to case, as on Windows; a later line for the same value wins. A "REGEDIT4" or "Windows
// Registry Editor" header, comments (;) and any malformed line are skipped. The file may be UTF-8
// (with or without a byte-order mark) or UTF-16 with a byte-order mark, as regedit writes it.
//
// The file is read afresh at every openKey and never written. A missing file, key or value reads
// as missing. Only a regular file is read, and only its first 256 KiB: nothing in or about the
// file can crash or stall the program.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace vexa::posix {

struct RegValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
};

// Values of one key by RegistryValueName ("" is the unnamed value).
using RegValues = std::map<std::string, RegValue>;

// Every key of a .reg text, by root and RegistryKeyName of its sub-key path.
using RegKeys = std::map<std::pair<std::uint32_t, std::string>, RegValues>;

RegKeys ParseRegText(std::string_view text);

class RegFileRegistry final : public Registry {
public:
    RegFileRegistry();
    explicit RegFileRegistry(std::string path);

    bool openKey(std::uint32_t root, const std::string& subKey, Key& key) override;
    bool queryValue(Key key, const std::string& valueName, std::uint32_t& type,
                    std::vector<std::uint8_t>& data, std::uint32_t capacity,
                    std::uint32_t& size) override;
    void closeKey(Key key) override;

    const std::string& path() const { return path_; }
    std::string source() const override { return path_; }
    std::size_t openKeys() const { return open_.size(); }

    static constexpr std::size_t kMaxFileBytes = 256 * 1024;

private:
    std::string path_;
    std::map<Key, RegValues> open_;
    Key nextKey_ = 1;
};

}  // namespace vexa::posix
