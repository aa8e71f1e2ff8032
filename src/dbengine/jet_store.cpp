#include "errors.h"
#include "store.h"

namespace dbengine {

std::unique_ptr<Database> openJetDatabase(const std::string& path, bool, bool) {
    fail(kErrNotSupported, "Jet files are not readable yet: " + quoted(path) + ".");
}

}  // namespace dbengine
