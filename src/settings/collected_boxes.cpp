/*
 * Answers message boxes without showing them: messageBox queues each text and returns at once, and
 * take hands over the queue and empties it.
 */
#include "collected_boxes.h"

#include <utility>

namespace skv {

int CollectedBoxes::messageBox(const std::string& text, const std::string&, BoxIcon,
                               BoxButtons buttons) {
    texts_.push_back(text);
    return buttons == BoxButtons::RetryCancel ? kBoxCancel : kBoxOk;
}

std::vector<std::string> CollectedBoxes::take() {
    return std::exchange(texts_, {});
}

}  // namespace skv
