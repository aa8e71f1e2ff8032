// placefix: corrects the county record in the application's places
// database and ends. Takes no arguments. A failure is reported as one
// sentence on stderr and a non-zero exit status; nothing is written then.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "app_path.h"
#include "fixcounty.h"
#include "runtime/runtime_error.h"

namespace {

int report(const std::string& description) {
    std::cerr << "placefix: " << description << std::endl;
    return 1;
}

}  // namespace

int main() {
    try {
        const std::string appPath = placefix::appPath();
        if (::chdir(appPath.c_str()) != 0) {
            return report("cannot make '" + appPath +
                          "' the current folder: " + std::strerror(errno) + ".");
        }
        placefix::fixcounty(appPath);
        return 0;
    } catch (const rt::RuntimeError& e) {
        return report(e.description());
    } catch (const std::exception& e) {
        return report(std::string("unexpected failure: ") + e.what() + ".");
    }
}
