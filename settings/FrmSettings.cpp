// The dialog frame: load sequence, tab switching, Apply / OK / Cancel, Help, the two links, the
// information pages and the system summary.
#include "settings/FrmSettings.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "core/Failure.h"
#include "core/TextColor.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsRules.h"
#include "settings/store/Store.h"

namespace vexa {

namespace {

enum Tab { kGeneralTab = 0, kAdvancedTab = 1, kSupportTab = 2, kAboutTab = 3 };

const char* const kMessageTitle = "Screen Saver Settings";
const char* const kHelpFile = "vexascr.hlp";
const char* const kMailSubject = "?Subject=Vexa Screen Saver";

}  // namespace

void ShowSettingsDialog(Context& ctx) {
    FrmSettings form(ctx);
    form.Form_Load();
    ctx.formLoaded();
    // A request to end the program (SIGTERM and the like) closes the dialog as Cancel does:
    // nothing more is written.
    std::unique_ptr<TerminationWatch> termination;
    if (ctx.platform.termination)
        termination = ctx.platform.termination->watch([&form] { form.cmdCancel_Click(); });
    // Centred on the primary monitor, as the saver's text is; Qt would take the one under the
    // pointer. A window manager may still place it otherwise.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect area = primary->availableGeometry();
        form.move(area.x() + (area.width() - form.width()) / 2, area.y() + (area.height() - form.height()) / 2);
    }
    form.exec();
    ctx.formUnloaded();
}

void FrmSettings::Guarded(const Settings::Handler& handler) {
    try {
        handler();
    } catch (const Failure& failure) {
        // The dialog stays open with what it shows; nothing more is written.
        ctx_.platform.messageBox.show(
            std::string("The screen saver settings could not be read or saved.\n\n") +
                failure.what(),
            kMbExclamation, kMessageTitle);
    }
}

void FrmSettings::Form_Load() {
    Settings::CenterForm(ctx_, *this);
    SetAutoCaption(lblMainTitle_, "Morvane - 3D Screen Saver", false);
    QPalette palette = lblMainTitle_->palette();
    palette.setColor(QPalette::WindowText, Settings::BgrColor(kBlue));
    lblMainTitle_->setPalette(palette);
    lblMainTitle_->move(Settings::CenterLabelOnForm(ctx_, *lblMainTitle_, *this),
                        lblMainTitle_->y());
    PrepareAboutPage();
    SSTab_->setCurrentTab(kGeneralTab);
    PrepareGeneralPage();
    ctx_.dialog.advancedPending = true;
    ctx_.dialog.advancedChanged = false;
}

void FrmSettings::SSTab_Click() { ActivateSettingsPage(); }

void FrmSettings::ActivateSettingsPage() {
    switch (SSTab_->currentTab()) {
        case kGeneralTab:
            cmdApply_->setEnabled(ctx_.dialog.generalChanged);
            break;
        case kAdvancedTab:
            if (ctx_.dialog.advancedPending) {
                // A fill that fails leaves nothing to apply on this tab.
                cmdApply_->setEnabled(false);
                PrepareAdvancedPage();
                cmdApply_->setEnabled(false);
                ctx_.dialog.advancedPending = false;
            } else {
                cmdApply_->setEnabled(ctx_.dialog.advancedChanged);
            }
            break;
        case kSupportTab:
            PrepareSupportPage();
            break;
        case kAboutTab:
            PrepareAboutPage();
            break;
        default:
            break;
    }
}

void FrmSettings::PrepareGeneralPage() {
    LoadGeneralPage();
    cmdApply_->setEnabled(false);
    ctx_.dialog.generalChanged = false;
}

void FrmSettings::PrepareAdvancedPage() {
    LoadAdvancedPage();
    ShowSystemSummary();
    cmdApply_->setEnabled(false);
    ctx_.dialog.advancedChanged = false;
    advancedPage_->setEnabled(true);
}

void FrmSettings::PrepareSupportPage() {
    SetAutoCaption(lblTitle_, "Ostrel", false);
    lblTitle_->move(scale_.px(Settings::CenterLabelInTab(ctx_, *lblTitle_, *SSTab_)),
                    lblTitle_->y());
    cmdApply_->setEnabled(false);
}

void FrmSettings::PrepareAboutPage() {
    SetAutoCaption(lblApplication_, "Morvane", false);
    lblApplication_->move(scale_.px(Settings::CenterLabelInTab(ctx_, *lblApplication_, *SSTab_)),
                          lblApplication_->y());
    SetAutoCaption(lblSubTitle_, "Gyrodel", false);
    lblSubTitle_->move(scale_.px(Settings::CenterLabelInTab(ctx_, *lblSubTitle_, *SSTab_)),
                       lblSubTitle_->y());
    SetAutoCaption(lblVersion_, QString("Version ") + Settings::kVersion + " for Windows 95/98",
                   true);
    cmdApply_->setEnabled(false);
}

void FrmSettings::ShowSystemSummary() {
    Settings::SystemSummaryLines s = Settings::SystemSummary(ctx_);
    const QFontMetrics fm(lblInfo_->font());
    auto fits = [&](const std::string& line) {
        return fm.horizontalAdvance(QString::fromStdString(line)) <= lblInfo_->width();
    };
    // The frame has room for four short lines; on Linux the system's name leads the first one
    // where it still fits. The tool tip always names it.
    const std::string plainFirst = s.lines[0];
    if (s.osName == "Linux" && fits("Linux " + s.lines[0])) s.lines[0] = "Linux " + s.lines[0];
    summary_ = s.joined();
    QString shown = QString::fromStdString(summary_);
    shown.replace("\r\n", "\n");
    lblInfo_->setText(shown);
    lblInfo_->setToolTip(QString::fromStdString(s.osName + "\n" + plainFirst + "\n" + s.lines[1] +
                                                "\n" + s.lines[2] + "\n" + s.lines[3]));
}

void FrmSettings::SaveChangedPages() {
    Settings::SaveAppInfo(ctx_);
    if (ctx_.dialog.generalChanged) SaveGeneralPage();
    if (ctx_.dialog.advancedChanged) SaveAdvancedPage();
}

void FrmSettings::cmdApply_Click() {
    switch (SSTab_->currentTab()) {
        case kGeneralTab:
            Settings::SaveAppInfo(ctx_);
            SaveGeneralPage();
            cmdApply_->setEnabled(false);
            ctx_.dialog.generalChanged = false;
            break;
        case kAdvancedTab:
            Settings::SaveAppInfo(ctx_);
            SaveAdvancedPage();
            cmdApply_->setEnabled(false);
            ctx_.dialog.advancedChanged = false;
            break;
        default:
            break;
    }
}

void FrmSettings::cmdOK_Click() {
    SaveChangedPages();
    accept();
}

void FrmSettings::cmdCancel_Click() { reject(); }

void FrmSettings::cmdHelp_Click() {
    // A missing help file or viewer is not reported.
    (void)ctx_.platform.shell.open(kHelpFile);
}

void FrmSettings::lblWeb_Click() { (void)ctx_.platform.shell.open(VEXA_HOME_PAGE); }

void FrmSettings::lblEmail_Click() {
    (void)ctx_.platform.shell.open(std::string("mailto:") + VEXA_SUPPORT_MAIL + kMailSubject);
}

}  // namespace vexa
