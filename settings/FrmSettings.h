#pragma once
// frmSettings: the settings dialog with its General, Advanced, Support and About pages.
// ShowSettingsDialog (below) makes one, runs Form_Load and shows it modally; tests make one
// themselves and drive it like a user. Its members are named after the dialog's controls and
// event handlers (SSTab_Click, cmdOK_Click, optRes_Click), so each handler reads as the form's own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "core/Failure.h"
#include "settings/DialogLook.h"
#include "settings/DialogWidgets.h"
#include "settings/TabControl.h"

namespace vexa {

struct Context;
namespace settings {
struct Setting;
struct IntervalSettings;
}  // namespace settings

class FrmSettings : public QDialog {
public:
    // Builds every control at its design place. Reads the screen's twips per pixel, so a failing
    // screen query fails the creation.
    explicit FrmSettings(Context& ctx);
    ~FrmSettings() override;

    // The load sequence; a failure is thrown to the caller.
    void Form_Load();

    // The frame.
    void ActivateSettingsPage();
    void PrepareGeneralPage();
    void PrepareAdvancedPage();
    void PrepareSupportPage();
    void PrepareAboutPage();
    void ShowSystemSummary();
    void SaveChangedPages();

    // The General page.
    void LoadGeneralPage();
    void SaveGeneralPage();
    void SetGeneralDefaults();
    void KeepOneColor();

    // The Advanced page.
    void LoadAdvancedPage();
    void SaveAdvancedPage();
    void SetAdvancedDefaults();

    // Event handlers.
    void SSTab_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void lblWeb_Click();
    void lblEmail_Click();
    void cboChgText_Click();
    void txtChgText_Change();
    void cboChgColor_Click();
    void txtChgCol_Change();
    void chkColor_Click(int index);
    void cmdGenDef_Click();
    void cbo3DEffect_Click();
    void cboScreenSiz_Click();
    void cboReduce_Click();
    void sldSpeed_Change();
    void optRes_Click(int index);
    void cmdAdvDef_Click();

    // The summary exactly as set into lblInfo, lines joined by CR LF.
    const std::string& systemSummary() const { return summary_; }
    settings::TabControl& tabs() const { return *SSTab_; }

private:
    // One interval of the General page: number box, up-down, unit box and its field.
    struct Interval {
        settings::ComboBox* unit;
        settings::TextBox* number;
        settings::UpDown* upDown;
        std::int32_t* field;
    };

    void BuildFrame();
    void BuildGeneralPage(QWidget* page);
    void BuildAdvancedPage(QWidget* page);
    void BuildSupportPage(QWidget* page);
    void BuildAboutPage(QWidget* page);
    void SetKeyboardOrder();

    void UnitChange(Interval& interval);
    void NumberChange(Interval& interval);
    void LoadInterval(Interval& interval, const settings::IntervalSettings& entries);
    void LoadColors();
    void FinishColorLoad();
    void FillAdvancedLists();
    // The entry of a list, slider or option group, or its default where the control cannot show it.
    std::int16_t ReadChoice(const settings::Setting& entry, bool lowEnd);
    void AdvancedSelectionChange(std::int16_t& field, int value);
    // Enables or disables Apply; a disabled Apply leaves the focus to OK.
    void SetApplyEnabled(bool enabled);
    void MarkGeneralChanged();
    void MarkAdvancedChanged();

    // The entry a page's load is at, for the message when it cannot be read.
    void Reading(const char* section, const std::string& key, const std::string& text);
    // What the user is told once about a page whose load stopped at an entry it could not read.
    std::string LoadProblem(const Failure& failure, const char* page) const;
    void TellOnce(std::string& problem);

    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    // Fits the dialog, its window frame included, to the primary monitor (its pages scroll where
    // the monitor is smaller) and centres it there.
    void PlaceOnScreen();

    // Runs a handler the user started; a Failure is told in a message box and the dialog stays.
    void Guarded(const settings::Handler& handler);
    settings::Guard guard();

    // Sets a self-sizing label's caption and fits its width to the text.
    void SetAutoCaption(QLabel* label, const QString& caption, bool keepCentre);

    Context& ctx_;
    settings::TwipScale scale_;
    std::string summary_;

    struct Entry {
        std::string section, key, text;
    };
    Entry reading_;
    // A page whose load stopped at an entry it could not read writes what its controls show,
    // and the default of a list left empty, until Get Defaults has set the whole page.
    bool generalStopped_ = false;
    bool advancedStopped_ = false;
    std::string generalProblem_;  // told once the dialog shows
    // While the load sets the colour boxes, the keep-one-colour rule is only noted as due.
    bool loadingColors_ = false;
    bool colorRuleDue_ = false;
    std::string advancedProblem_;  // told on the visit that filled the page

    // The form's client area at its design size, in a scroll area that only scrolls on a
    // monitor too small for it.
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    bool placedWithFrame_ = false;

    // Frame.
    QLabel* lblMainTitle_ = nullptr;
    settings::TabControl* SSTab_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdApply_ = nullptr;

    // General page.
    QLabel* lblAppear_ = nullptr;
    QLabel* lblChgText_ = nullptr;
    QLabel* lblChgColors_ = nullptr;
    QGroupBox* fraColor_ = nullptr;
    QPushButton* cmdGenDef_ = nullptr;
    std::unique_ptr<settings::TextBox> txtChgText_;
    std::unique_ptr<settings::TextBox> txtChgCol_;
    std::unique_ptr<settings::UpDown> udText_;
    std::unique_ptr<settings::UpDown> udColor_;
    std::unique_ptr<settings::ComboBox> cboChgText_;
    std::unique_ptr<settings::ComboBox> cboChgColor_;
    std::array<std::unique_ptr<settings::CheckBox>, 8> chkColor_;  // 1..7 by TextColor
    Interval textInterval_{};
    Interval colorInterval_{};

    // Advanced page.
    QWidget* advancedPage_ = nullptr;
    std::unique_ptr<settings::ComboBox> cbo3DEffect_;
    std::unique_ptr<settings::ComboBox> cboScreenSiz_;
    std::unique_ptr<settings::ComboBox> cboReduce_;
    std::unique_ptr<settings::Slider> sldSpeed_;
    std::unique_ptr<settings::OptionGroup> optRes_;
    QGroupBox* fraSys_ = nullptr;
    QLabel* lblInfo_ = nullptr;
    QPushButton* cmdAdvDef_ = nullptr;

    // Support page.
    QLabel* lblTitle_ = nullptr;
    settings::LinkLabel* lblWeb_ = nullptr;
    settings::LinkLabel* lblEmail_ = nullptr;

    // About page.
    QLabel* lblApplication_ = nullptr;
    QLabel* lblSubTitle_ = nullptr;
    QLabel* lblVersion_ = nullptr;
};

// Shows the settings dialog modally and returns when it has closed. A failure while the dialog
// is created or loaded is thrown to the caller. Needs the process's QApplication.
void ShowSettingsDialog(Context& ctx);

}  // namespace vexa
