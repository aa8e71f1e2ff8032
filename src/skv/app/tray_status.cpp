#include "tray_status.h"

#include "skv/core/outside_text.h"

namespace skv {

namespace {

constexpr std::size_t kTooltipRecordBytes = 64;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string cutTooltip(const std::string& tooltip) {
    // The tooltip carries texts from servers: one line, no control characters.
    std::string shown = blankControlCharacters(tooltip.substr(0, tooltip.find('\0')));
    if (shown.size() < kTooltipRecordBytes)
        return shown;
    // The record holds 64 bytes and the last one is always read as the end.
    std::size_t end = kTooltipRecordBytes - 1;
    while (end > 0 && isContinuationByte(shown[end])) --end;
    shown.resize(end);
    return shown;
}

TrayStatus::TrayStatus(const SkvContext& ctx, TrayIcon& icon) : ctx_(ctx), icon_(icon) {}

std::string TrayStatus::goodIconFile() const {
    return ctx_.appPath + "/goodcloud.ico";
}
std::string TrayStatus::badIconFile() const {
    return ctx_.appPath + "/badcloud.ico";
}

void TrayStatus::addtrayicon(const std::string& tooltip) {
    icon_.add(goodIconFile(), cutTooltip(tooltip));
    icon_.hideWindow();
}

void TrayStatus::settraystatus(const std::string& status, const std::string& tooltip) {
    icon_.modify(status == "OK" ? goodIconFile() : badIconFile(), cutTooltip(tooltip));
}

void TrayStatus::removetrayicon() {
    icon_.remove();
}

}  // namespace skv
