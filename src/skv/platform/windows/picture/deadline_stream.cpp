#include "skv/platform/windows/picture/deadline_stream.h"

#include <algorithm>

#include "skv/platform/windows/wide_text.h"

namespace skv {

DeadlineStream* DeadlineStream::open(const std::wstring& path, Clock::time_point deadline,
                                     std::string& why) {
    files::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        why = "cannot read " + utf8FromWide(path) + ": " + windowsErrorText(::GetLastError());
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &size)) {
        why = "cannot read " + utf8FromWide(path) + ": not a file";
        return nullptr;
    }
    return new DeadlineStream(std::move(file), static_cast<std::uint64_t>(size.QuadPart), deadline);
}

DeadlineStream::DeadlineStream(files::UniqueHandle file, std::uint64_t size,
                               Clock::time_point deadline)
    : file_(std::move(file)), size_(size), deadline_(deadline) {}

HRESULT DeadlineStream::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DeadlineStream::AddRef() {
    return ++references_;
}

ULONG DeadlineStream::Release() {
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT DeadlineStream::Read(void* data, ULONG size, ULONG* read) {
    if (read != nullptr)
        *read = 0;
    if (!file_.valid())
        return E_UNEXPECTED;
    if (Clock::now() >= deadline_) {
        ranOutOfTime_ = true;
        return E_ABORT;
    }
    const ULONG wanted =
        static_cast<ULONG>(std::min<std::uint64_t>(size, size_ - std::min(offset_, size_)));
    ULONG done = 0;
    while (done < wanted) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset_);
        at.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
        DWORD n = 0;
        if (!::ReadFile(file_.get(), static_cast<char*>(data) + done, wanted - done, &n, &at))
            return HRESULT_FROM_WIN32(::GetLastError());
        if (n == 0)
            break;
        done += n;
        offset_ += n;
    }
    if (read != nullptr)
        *read = done;
    return done == size ? S_OK : S_FALSE;
}

HRESULT DeadlineStream::Write(const void*, ULONG, ULONG* written) {
    if (written != nullptr)
        *written = 0;
    return STG_E_ACCESSDENIED;
}

HRESULT DeadlineStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    std::int64_t base = 0;
    switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<std::int64_t>(offset_);
            break;
        case STREAM_SEEK_END:
            base = static_cast<std::int64_t>(size_);
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    const std::int64_t target = base + move.QuadPart;
    if (target < 0)
        return STG_E_INVALIDFUNCTION;
    offset_ = static_cast<std::uint64_t>(target);
    if (position != nullptr)
        position->QuadPart = offset_;
    return S_OK;
}

HRESULT DeadlineStream::SetSize(ULARGE_INTEGER) {
    return STG_E_ACCESSDENIED;
}

HRESULT DeadlineStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) {
    return E_NOTIMPL;
}

HRESULT DeadlineStream::Commit(DWORD) {
    return S_OK;
}

HRESULT DeadlineStream::Revert() {
    return S_OK;
}

HRESULT DeadlineStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT DeadlineStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT DeadlineStream::Stat(STATSTG* stat, DWORD) {
    if (stat == nullptr)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    stat->grfMode = STGM_READ;
    return S_OK;
}

HRESULT DeadlineStream::Clone(IStream** copy) {
    if (copy != nullptr)
        *copy = nullptr;
    return E_NOTIMPL;
}

}  // namespace skv
