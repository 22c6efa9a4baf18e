#pragma once
// The saver window: a black, borderless, topmost full-screen window that carries a whole saver
// run in its load handler and unloads itself from a 1 ms timer afterwards. Its members are named
// after the form's controls and event handlers (Form_QueryUnload, tmrText_Timer, trmReduce_Timer
// as spelled), so each handler reads as the form's own.
#include <cstdint>
#include <memory>

namespace vexa {

// Its controls are named only: who uses one includes its header (platform/TextRenderer.h, ...).
struct Context;
class SaverWindow;
class TextRenderer;
class ResolutionChanger;
class Timer;
class TerminationWatch;

class FrmSaver {
public:
    // The form as designed: its window (not shown), the hidden text control, the resolution
    // control and the five stopped timers.
    explicit FrmSaver(Context& ctx);
    ~FrmSaver();
    FrmSaver(const FrmSaver&) = delete;
    FrmSaver& operator=(const FrmSaver&) = delete;

    void Form_Load();
    void Form_QueryUnload(bool& cancel, int unloadMode);
    void Form_Unload();
    void Form_Click();
    void Form_KeyDown(int keyCode, int shift);
    void Form_MouseMove(int button, int shift, float x, float y);
    // The monitors changed: while the run animates, the text control follows the primary one.
    void Form_Resize();
    void tmrExitNotify_Timer();
    void tmrText_Timer();
    void tmrColor_Timer();
    void trmReduce_Timer();
    // The message on the screen shows the time, and what it shows may have changed.
    void tmrClock_Timer();

    // Loads the form (running Form_Load, which carries the whole run) unless it is loaded, then
    // puts its window on the screen.
    void Show();
    // Asks the form to unload: the close request may refuse; otherwise Form_Unload runs and the
    // window and controls go.
    void Unload(int unloadMode);

    bool loaded() const { return loaded_; }
    Context& context() const { return ctx_; }

    std::unique_ptr<SaverWindow> window;
    std::unique_ptr<TextRenderer> GLText;
    std::unique_ptr<ResolutionChanger> ResChange;
    std::unique_ptr<Timer> tmrText;
    std::unique_ptr<Timer> tmrColor;
    std::unique_ptr<Timer> trmReduce;
    std::unique_ptr<Timer> tmrClock;  // runs only while the message shows the time
    std::unique_ptr<Timer> tmrExitNotify;
    // A request to end the program ends the run as the window's close request does.
    std::unique_ptr<TerminationWatch> termination;

    bool exitRequested = false;
    std::int16_t passwordOnExit = 0;
    struct MousePosition {
        std::int32_t x = 0;
        std::int32_t y = 0;
    } lastMouse;

private:
    // The password is the saver's to check: the flag is set and the system is not of the NT family.
    bool HandlesPassword();
    void ShowWindow();

    Context& ctx_;
    bool loaded_ = false;
    bool shown_ = false;
    bool running_ = false;  // inside the saver loop
    bool queryingUnload_ = false;
};

// The reason Form_QueryUnload gets when the program itself unloads the form.
inline constexpr int kUnloadFromCode = 1;

// The saver form of this process, made on first use (with its window and controls, not loaded).
// A process carries one saver run, so there is one form; the context holds it, after its unload
// too (its stopped exit timer goes with it), and it goes with the context.
FrmSaver& frmSaver(Context& ctx);

// Shows the saver window; its load runs the whole saver run before this returns. The window
// unloads itself later, from the program's event loop.
void ShowSaverForm(Context& ctx);

}  // namespace vexa
