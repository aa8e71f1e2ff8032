#pragma once
// The picture-address dialog "Satellite URL Definition" on Windows: the
// DIALOGEX resource IDD_SATURL (saturl_dialog.rc, linked into the program
// through the library skv_saturl_dialog_resource) shown modally over the
// hidden window, laid out and behaving like the Linux dialog: six boxes
// filled from the form (passwords shown as "*"), the status of the last
// update (plain text; shortened in the middle and at the end when it does
// not fit, the whole text then its tooltip), OK and Cancel. OK hands the six
// texts to the form; Cancel, Escape and the close button cancel. Enter in a
// box presses neither button. Control characters typed or pasted into a box
// leave it at once and a note under the buttons says so.

#include <windows.h>

#include <string>
#include <string_view>

#include "skv/app/update/update_ports.h"

namespace skv {

class Win32SatUrlDialog : public SatUrlDialog {
  public:
    explicit Win32SatUrlDialog(HWND owner) : owner_(owner) {}
    // Returns once the dialog has closed.
    void showModal(SatUrlForm& form) override;

    // The text without C0 and C1 control characters.
    static std::wstring withoutControls(std::wstring_view text);

  private:
    HWND owner_;
};

}  // namespace skv
