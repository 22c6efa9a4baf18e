#pragma once
// The state of one process: its platform, its command line, the two records and the dialog
// flags, the entry points of the three forms and the forms that live on after their entry
// point returns. Modules reach everything through it, so a test starts from a fresh process by
// making a new Context.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "context/OwnMessages.h"
#include "context/SaverRecords.h"
#include "platform/EventLoop.h"
#include "platform/Platform.h"

namespace vexa {

struct Context;
class FrmSaver;
class FrmPreview;
class TextRenderer;

// A form the context holds with only its name declared: the form's module makes it and hands
// over how it is deleted, so the context includes none of the forms' headers and links none of
// their code.
template <typename Form>
using FormHandle = std::unique_ptr<Form, void (*)(Form*)>;

template <typename Form>
FormHandle<Form> OwnForm(Form* form) {
    return FormHandle<Form>(form, [](Form* f) { delete f; });
}

// How Main hands over to the forms; the composition code fills these in.
struct FormEntryPoints {
    std::function<void(Context&)> showSaver;     // returns when the saver loop has ended
    std::function<void(Context&)> loadPreview;   // returns after the load; the timer goes on
    std::function<void(Context&)> showSettings;  // modal; returns when the dialog has closed
};

// What the theme's SelectMessage reaches of a saver run, filled in by the saver form while it has
// its text control: the theme lies below the saver and names neither the form nor its colours.
struct SaverTextHooks {
    TextRenderer* control = nullptr;
    void (*pickNextColor)(Context&) = nullptr;
};

struct DialogFlags {
    bool generalChanged = false;
    bool advancedChanged = false;
    bool advancedPending = false;
};

struct Context {
    explicit Context(Platform& p) : platform(p) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Platform& platform;
    std::string commandLine;
    // Where the saver's messages come from (the program's own options, taken out of the
    // command line), and the user's messages once the saver has read them.
    MessageOptions messageOptions;
    OwnMessages ownMessages;
    SaverSettings settings;
    SaverState state;
    DialogFlags dialog;
    FormEntryPoints forms;
    SaverTextHooks saverText;
    // One line for the user's terminal about a run that ended by itself for a reason the user
    // can put right (the real program writes it to standard error). Empty: nobody is told.
    std::function<void(const std::string&)> tell;

    // The process ends once Main has returned and no form is loaded any more.
    int loadedForms = 0;
    void formLoaded() { ++loadedForms; }
    void formUnloaded() {
        if (--loadedForms <= 0) platform.events.quit();
    }

    // After a failure the process ends without the libraries' teardown (see main.cpp); the forms
    // are left as they are too, since taking a control down after, say, memory ran out may crash
    // before the failure is told.
    void abandonForms() {
        (void)saverForm.release();
        (void)previewForm.release();
    }

    // Last, so that they go first, while everything they reach is still there.
    FormHandle<FrmSaver> saverForm{nullptr, nullptr};
    FormHandle<FrmPreview> previewForm{nullptr, nullptr};
};

}  // namespace vexa
