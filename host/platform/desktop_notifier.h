#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hm {

// A short message in the desktop's notification area (a due task, the end of a focus run). The
// public call checks and cuts the texts, then hands them to the back end.
class DesktopNotifier {
 public:
  // Characters (code points) a title and a body keep; longer texts end in "…". The tightest
  // desktop (the Windows balloon) holds 63 and 255 UTF-16 units.
  static constexpr std::size_t kMaxTitle = 60;
  static constexpr std::size_t kMaxBody = 240;

  virtual ~DesktopNotifier() = default;

  // True when the desktop took the notification; false for a blank title and wherever the
  // desktop cannot show one. Never throws. The texts are valid UTF-8 (the JSON reader's).
  bool notify(std::string_view title, std::string_view body) {
    if (title.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;
    return notify_impl(cut(title, kMaxTitle), cut(body, kMaxBody));
  }

  // `text` cut to at most `limit` code points, the last of them "…" when anything was cut.
  static std::string cut(std::string_view text, std::size_t limit) {
    std::size_t points = 0;
    std::size_t keep = 0;  // bytes of the first `limit - 1` code points
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
      if (points == limit - 1) keep = i;
      if (++points > limit) return std::string(text.substr(0, keep)) + "…";
    }
    return std::string(text);
  }

 protected:
  virtual bool notify_impl(const std::string& title, const std::string& body) = 0;
};

// The desktop of serve mode, and of a system without a notification area.
class NoDesktopNotifier final : public DesktopNotifier {
 protected:
  bool notify_impl(const std::string&, const std::string&) override { return false; }
};

}  // namespace hm
