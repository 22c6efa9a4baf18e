#pragma once
// The platform's standard message box on Qt Widgets, taking Windows message-box styles: the
// buttons in the low four bits (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel,
// 4 Yes/No, 5 Retry/Cancel), the icon in the next four (16 stop, 32 question, 48 exclamation,
// 64 information), the default button in bits 8 and 9. Style 48 is an OK button and the
// exclamation icon. The prompt is plain text; its "\r\n" line ends are line breaks. show() is
// modal and gives the Windows code of the button pressed (1 OK, 2 Cancel, 3 Abort, 4 Retry,
// 5 Ignore, 6 Yes, 7 No); closing the box counts as Cancel where there is one, else as the only
// button. Needs a QApplication; throws Failure(Platform) without one.
#include <string>

#include "platform/MessageBoxService.h"
#include "platform/Termination.h"

class QMessageBox;

namespace vexa::x11 {

class QtMessageBox final : public MessageBoxService {
public:
    int show(const std::string& prompt, int style, const std::string& title) override;
    // A request to end the program (SIGTERM) that comes while a box shows closes the box and
    // ends every event loop, the program's with it: nobody is there to press OK.
    void endOnTermination(TerminationRequests* termination) { termination_ = termination; }

private:
    TerminationRequests* termination_ = nullptr;
};

// Fills box (made by the caller) as show() would show it.
void ConfigureMessageBox(QMessageBox& box, const std::string& prompt, int style,
                         const std::string& title);

// The Windows code of the button that box reports as clicked.
int MessageBoxResult(const QMessageBox& box);

}  // namespace vexa::x11
