/*
 * Turns a caught runtime error into a Retry or Cancel decision: the tail's handler passes the
 * error's description and its labels to the dialog, then maps the button to a tail answer.
 */
#include "procerror.h"

#include <utility>

namespace skv {

int showprocerror(Dialogs& dialogs, const std::string& errortext, const std::string& modulelabel,
                  const std::string& sectionlabel, const std::string& procedurelabel) {
    dialogs.resetMousePointer();
    const std::string message =
        errortext + " occurred in " + modulelabel + ", " + sectionlabel + ", " + procedurelabel;
    const int answer = dialogs.messageBox(message, "Application Error", BoxIcon::Critical,
                                          BoxButtons::RetryCancel);
    // Any value other than Retry becomes Cancel, so the handler below need test only for Retry.
    return answer == kBoxRetry ? kBoxRetry : kBoxCancel;
}

rt::ErrorTail procErrorTail(Dialogs& dialogs, std::string modulelabel, std::string sectionlabel,
                            std::string procedurelabel) {
    // The handler owns its labels but holds dialogs by reference, so dialogs must outlive the
    // returned tail.
    return rt::ErrorTail([&dialogs, m = std::move(modulelabel), s = std::move(sectionlabel),
                          p = std::move(procedurelabel)](const rt::RuntimeError& e) {
        return showprocerror(dialogs, e.description(), m, s, p) == kBoxRetry
                   ? rt::TailAnswer::Retry
                   : rt::TailAnswer::Cancel;
    });
}

}  // namespace skv
