#include "storage/export_file.h"

#include <cctype>
#include <system_error>

#include "core/atomic_file.h"
#include "core/utf8_path.h"

namespace hm::storage {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplaced = "\"*/:<>?\\|";
constexpr int kFirstNumber = 2;
constexpr int kLastNumber = 998;

// The characters with the Unicode White_Space property, as UTF-8, beyond ASCII: users typing
// with a Chinese input method often enter the ideographic space U+3000.
constexpr std::string_view kWideSpaces[] = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001",
                                            "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                            "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                            "\u2029", "\u202F", "\u205F", "\u3000"};

// True when `text` holds nothing but white space (any Unicode white space character).
bool is_blank(std::string_view text) {
  while (!text.empty()) {
    if (std::string_view(" \t\n\r\f\v").find(text.front()) != std::string_view::npos) {
      text.remove_prefix(1);
      continue;
    }
    bool wide = false;
    for (std::string_view space : kWideSpaces) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        wide = true;
        break;
      }
    }
    if (!wide) return false;
  }
  return true;
}

// Anything at all at `path`, a dangling link included. When the path cannot even be looked at
// (a name too long, no access), the write that follows fails with the system's own text.
bool is_taken(const fs::path& path) {
  std::error_code ec;
  auto status = fs::symlink_status(path, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

#ifdef _WIN32
// The device names Windows reserves in every folder, also with an extension ("nul.txt").
constexpr std::string_view kDeviceNames[] = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

// What Windows would do to the name behind the program's back, done here so that the answered
// path is the file written: control characters are not allowed, trailing dots and spaces are
// dropped, and a device name gets a "_" in front (else the text would go to the device).
void windows_file_name_rules(std::string& name) {
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view device : kDeviceNames) {
    if (stem == device) {
      name.insert(0, "_");
      break;
    }
  }
}
#endif

}  // namespace

std::string export_file_name(std::string_view requested) {
  std::string name(requested);
  for (char& c : name) {
    if (c == '\0' || kReplaced.find(c) != std::string_view::npos) c = '_';
  }
  if (is_blank(name)) return kDefaultExportName;
  if (name == "." || name == "..") return std::string(name.size(), '_');
#ifdef _WIN32
  windows_file_name_rules(name);
  if (is_blank(name)) return kDefaultExportName;
#endif
  return name;
}

std::string numbered_name(std::string_view name, int n) {
  const std::string number = "-" + std::to_string(n);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + number;
  return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

std::optional<ByteOrderMark> byte_order_mark_of(const std::optional<std::string>& encoding) {
  if (!encoding || *encoding == "utf-8-bom") return ByteOrderMark::kAdd;
  if (*encoding == "utf-8") return ByteOrderMark::kNone;
  return std::nullopt;
}

Result<fs::path> export_text(const fs::path& data_directory, std::string_view requested_name,
                             std::string_view content, ByteOrderMark mark) {
  const fs::path folder = data_directory / utf8_path(kExportFolderName);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return Failure{"创建导出文件夹失败：" + ec.message()};

  const std::string name = export_file_name(requested_name);
  fs::path path = folder / utf8_path(name);
  if (is_taken(path)) {
    bool found = false;
    for (int n = kFirstNumber; n <= kLastNumber && !found; ++n) {
      path = folder / utf8_path(numbered_name(name, n));
      found = !is_taken(path);
    }
    if (!found) {
      return Failure{"写入失败：导出文件夹里“" + name + "”及其编号 " +
                     std::to_string(kFirstNumber) + " 到 " + std::to_string(kLastNumber) +
                     " 的文件名都已被占用"};
    }
  }

  std::string bytes;
  if (mark == ByteOrderMark::kAdd && content.substr(0, kByteOrderMark.size()) != kByteOrderMark) {
    bytes = kByteOrderMark;
  }
  bytes += content;
  if (auto written = write_file_atomically(path, bytes); !written) {
    return Failure{"写入失败：" + written.error()};
  }
  return path;
}

}  // namespace hm::storage
