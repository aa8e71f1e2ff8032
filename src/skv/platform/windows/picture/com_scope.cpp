#include "skv/platform/windows/picture/com_scope.h"

#include <objbase.h>

namespace skv {

ComScope::ComScope() {
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
    result_ = hr;
    // S_FALSE: already joined in the same apartment; that join is counted too.
    joined_ = SUCCEEDED(hr);
    usable_ = joined_ || hr == RPC_E_CHANGED_MODE;
}

ComScope::~ComScope() {
    if (joined_)
        ::CoUninitialize();
}

}  // namespace skv
