#include "skv/platform/windows/dpapi_password_protector.h"

#include <windows.h>
// (wincrypt.h needs windows.h first.)
#include <wincrypt.h>

#include "runtime/runtime_error.h"
#include "skv/platform/windows/wide_text.h"

namespace skv {

namespace {

// Ties the sealed bytes to this use: a blob sealed by another program of
// the same user does not open as a password here.
constexpr char kEntropy[] = "Skyvane picture-server password";

DATA_BLOB blobOf(const std::string& bytes) {
    return {static_cast<DWORD>(bytes.size()),
            reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

std::string takeBlob(DATA_BLOB& blob) {
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    ::SecureZeroMemory(blob.pbData, blob.cbData);
    ::LocalFree(blob.pbData);
    return bytes;
}

}  // namespace

std::string DpapiPasswordProtector::seal(const std::string& plain) {
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB entropy = {sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, L"Skyvane", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        rt::raise(rt::kPermissionDenied,
                  "The password cannot be sealed with the Windows user's secret: " +
                      windowsErrorText(::GetLastError()));
    }
    return takeBlob(out);
}

std::optional<std::string> DpapiPasswordProtector::open(const std::string& sealed) {
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB entropy = {sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out))
        return std::nullopt;
    return takeBlob(out);
}

}  // namespace skv
