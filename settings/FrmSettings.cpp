// The dialog frame: load sequence, tab switching, Apply / OK / Cancel, Help, the two links, the
// information pages and the system summary.
#include "settings/FrmSettings.h"

#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/TextColor.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessInfo.h"
#include "platform/ScreenMetrics.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/Termination.h"
#include "settings/SettingsRules.h"
#include "settings/store/Store.h"

namespace vexa {

namespace {

enum Tab { kGeneralTab = 0, kAdvancedTab = 1, kSupportTab = 2, kAboutTab = 3 };

const char* const kMessageTitle = "Screen Saver Settings";
const char* const kHelpFile = "vexascr.hlp";
const char* const kMailSubject = "?Subject=Vexa Screen Saver";

// Rows of line no wider than room: broken after a blank, '-', '.', '_' or '/', or before '(',
// a blank preferred where the rest then fits one row; cut anywhere only where a row has no such
// place. The rows joined give the line back unchanged.
QStringList WrapToWidth(QString line, const QFontMetrics& fm, int room) {
    QStringList rows;
    while (line.size() > 1 && fm.horizontalAdvance(line) > room) {
        qsizetype fit = 1;
        while (fit < line.size() && fm.horizontalAdvance(line.left(fit + 1)) <= room) ++fit;
        qsizetype atBlank = 0, atMark = 0;
        for (qsizetype b = 1; b <= fit; ++b) {
            const QChar before = line[b - 1];
            const bool blank = before == ' ' && (b == line.size() || line[b] != ' ');
            if (blank) atBlank = b;
            if (blank || QStringLiteral("-._/").contains(before) ||
                (b < line.size() && line[b] == '('))
                atMark = b;
        }
        qsizetype cut = fit;
        if (atBlank > 0 && fm.horizontalAdvance(line.mid(atBlank)) <= room) cut = atBlank;
        else if (atMark > 0) cut = atMark;
        rows += line.left(cut);
        line = line.mid(cut);
    }
    rows += line;
    return rows;
}

// The rows of the lines, each wrapped to rows of its own, within rowsRoom rows. Where they are
// more, the line with the most rows gives one up, again and again, and a line that gave rows up
// ends its last one in an ellipsis: every other line stays whole on rows of its own, and no
// line's rows run into the next one's. Only where the lines are more than the rows do the last
// lines go, the last row shown ending in an ellipsis.
QStringList FitRows(const std::vector<QStringList>& lines, int rowsRoom, const QFontMetrics& fm,
                    int room) {
    std::vector<qsizetype> kept;
    qsizetype total = 0;
    for (const QStringList& rows : lines) {
        kept.push_back(rows.size());
        total += rows.size();
    }
    while (total > rowsRoom) {
        const auto most = std::max_element(kept.begin(), kept.end());
        if (*most <= 1) break;
        --*most;
        --total;
    }
    const QString ellipsis(QChar(0x2026));
    QStringList shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QStringList& rows = lines[i];
        if (kept[i] >= rows.size()) {
            shown += rows;
        } else {
            shown += rows.mid(0, kept[i] - 1);
            shown +=
                fm.elidedText(QStringList(rows.mid(kept[i] - 1)).join(""), Qt::ElideRight, room);
        }
    }
    if (shown.size() > rowsRoom) {
        shown = shown.mid(0, rowsRoom);
        QString& last = shown.back();
        if (!last.endsWith(ellipsis)) {
            while (!last.isEmpty() && fm.horizontalAdvance(last + ellipsis) > room) last.chop(1);
            last += ellipsis;
        }
    }
    return shown;
}

// An entry's text as a message shows it: short, on one line.
std::string Shown(const std::string& text) {
    constexpr std::size_t kLongest = 40;
    std::size_t cut = text.size();
    if (cut > kLongest) {
        cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    std::string shown = text.substr(0, cut) + (cut < text.size() ? "..." : "");
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return "\"" + shown + "\"";
}

// Which entry could not be read, in which file, and why.
std::string UnreadableEntryText(Context& ctx, const std::string& section, const std::string& key,
                                const std::string& text, const Failure& failure) {
    std::string reason;
    switch (failure.kind()) {
        case FailureKind::Overflow:
            reason = Shown(text) + " is out of range";
            break;
        case FailureKind::Argument:
            reason = Shown(text) + " is not a value it can have";
            break;
        default:
            reason = failure.what();
            break;
    }
    std::string where;
    const std::string file = ctx.platform.store.location(settings::kAppName);
    // A failure of the store itself names its file already.
    if (!file.empty() && reason.find(file) == std::string::npos)
        where = " of the settings file \"" + file + "\"";
    return "The entry \"" + key + "\" in section \"" + section + "\"" + where +
           " could not be read: " + reason + ".";
}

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
    form.exec();
    ctx.formUnloaded();
}

void FrmSettings::Guarded(const settings::Handler& handler) {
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

void FrmSettings::Reading(const char* section, const std::string& key, const std::string& text) {
    reading_ = {section, key, text};
}

std::string FrmSettings::LoadProblem(const Failure& failure, const char* page) const {
    return UnreadableEntryText(ctx_, reading_.section, reading_.key, reading_.text, failure) +
           "\n\nThe " + page +
           " page shows what was read before it. Get Defaults sets the whole page to its "
           "defaults; Apply or OK then writes them.";
}

void FrmSettings::TellOnce(std::string& problem) {
    if (problem.empty()) return;
    const std::string prompt = std::move(problem);
    problem.clear();
    ctx_.platform.messageBox.show(prompt, kMbExclamation, kMessageTitle);
}

void FrmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Told once the dialog is on the screen, so the message stands in front of it.
    if (!generalProblem_.empty()) {
        QTimer::singleShot(0, this, [this] { TellOnce(generalProblem_); });
    }
}

bool FrmSettings::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Before the window manager has framed the window its frame is unknown: the load placed the
    // client area alone. Placed again once the frame is known, the whole frame is centred.
    if (!placedWithFrame_ && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        frameGeometry() != geometry()) {
        placedWithFrame_ = true;
        Guarded([this] { PlaceOnScreen(); });
    }
    return handled;
}

void FrmSettings::PlaceOnScreen() {
    ScreenMetrics& screen = ctx_.platform.screen;
    const int screenWidth = static_cast<int>(screen.widthTwips() / scale_.x);
    const int screenHeight = static_cast<int>(screen.heightTwips() / scale_.y);
    const QRect frame = frameGeometry();
    const QSize border(frame.width() - width(), frame.height() - height());
    constexpr int kSmallest = 96;
    const QSize fit(std::clamp(screenWidth - border.width(), kSmallest, body_->width()),
                    std::clamp(screenHeight - border.height(), kSmallest, body_->height()));
    if (fit != size()) {
        setFixedSize(fit);
        scroll_->setGeometry(0, 0, fit.width(), fit.height());
    }
    settings::CenterForm(ctx_, *this);
}

void FrmSettings::Form_Load() {
    PlaceOnScreen();
    SetAutoCaption(lblMainTitle_, "Morvane - 3D Screen Saver", false);
    QPalette palette = lblMainTitle_->palette();
    palette.setColor(QPalette::WindowText, settings::BgrColor(kBlue));
    lblMainTitle_->setPalette(palette);
    lblMainTitle_->move(settings::CenterLabelOnForm(ctx_, *lblMainTitle_, *body_),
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
            SetApplyEnabled(ctx_.dialog.generalChanged);
            break;
        case kAdvancedTab:
            if (ctx_.dialog.advancedPending) {
                // A fill that fails leaves nothing to apply on this tab. One that stopped at an
                // entry it could not read has filled the page as far as it could: the page is
                // filled, and that entry is told of this once.
                SetApplyEnabled(false);
                PrepareAdvancedPage();
                SetApplyEnabled(false);
                ctx_.dialog.advancedPending = false;
                TellOnce(advancedProblem_);
            } else {
                SetApplyEnabled(ctx_.dialog.advancedChanged);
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
    SetApplyEnabled(false);
    ctx_.dialog.generalChanged = false;
}

void FrmSettings::PrepareAdvancedPage() {
    LoadAdvancedPage();
    ShowSystemSummary();
    SetApplyEnabled(false);
    ctx_.dialog.advancedChanged = false;
    advancedPage_->setEnabled(true);
}

void FrmSettings::PrepareSupportPage() {
    SetAutoCaption(lblTitle_, "Ostrel", false);
    lblTitle_->move(scale_.px(settings::CenterLabelInTab(ctx_, *lblTitle_, *SSTab_)),
                    lblTitle_->y());
    SetApplyEnabled(false);
}

void FrmSettings::PrepareAboutPage() {
    SetAutoCaption(lblApplication_, "Morvane", false);
    lblApplication_->move(scale_.px(settings::CenterLabelInTab(ctx_, *lblApplication_, *SSTab_)),
                          lblApplication_->y());
    SetAutoCaption(lblSubTitle_, "Gyrodel", false);
    lblSubTitle_->move(scale_.px(settings::CenterLabelInTab(ctx_, *lblSubTitle_, *SSTab_)),
                       lblSubTitle_->y());
    SetAutoCaption(lblVersion_, QString("Version ") + settings::kVersion + " for Windows 95/98",
                   true);
    SetApplyEnabled(false);
}

void FrmSettings::ShowSystemSummary() {
    settings::SystemSummaryLines s = settings::SystemSummary(ctx_);
    const QFontMetrics fm(lblInfo_->font());
    const int room = lblInfo_->width();
    auto fits = [&](const std::string& line) {
        return fm.horizontalAdvance(QString::fromStdString(line)) <= room;
    };
    // On Linux the system's name leads the first line where that line still fits unbroken. The
    // tool tip always names it.
    const std::string plainFirst = s.lines[0];
    if (s.osName == "Linux" && fits("Linux " + s.lines[0])) s.lines[0] = "Linux " + s.lines[0];
    summary_ = s.joined();
    // A line wider than the frame wraps; only a text too long for every row the frame has is
    // cut, with an ellipsis, and the tool tip still has it whole.
    const int rowsRoom = std::max(1, lblInfo_->height() / fm.lineSpacing());
    std::vector<QStringList> wrapped;
    for (const std::string& line : s.lines)
        wrapped.push_back(WrapToWidth(QString::fromStdString(line), fm, room));
    lblInfo_->setText(FitRows(wrapped, rowsRoom, fm, room).join("\n"));
    lblInfo_->setToolTip(QString::fromStdString(s.osName + "\n" + plainFirst + "\n" + s.lines[1] +
                                                "\n" + s.lines[2] + "\n" + s.lines[3]));
}

void FrmSettings::SetApplyEnabled(bool enabled) {
    // A focused button that is disabled hands the focus on to the next one, Help after Apply,
    // and Enter would then press it: the focus goes to OK, the default button, instead.
    const bool focused = focusWidget() == cmdApply_;
    cmdApply_->setEnabled(enabled);
    if (!enabled && focused) cmdOk_->setFocus(Qt::OtherFocusReason);
}

void FrmSettings::SaveChangedPages() {
    settings::SaveAppInfo(ctx_);
    if (ctx_.dialog.generalChanged) SaveGeneralPage();
    if (ctx_.dialog.advancedChanged) SaveAdvancedPage();
}

void FrmSettings::cmdApply_Click() {
    switch (SSTab_->currentTab()) {
        case kGeneralTab:
            settings::SaveAppInfo(ctx_);
            SaveGeneralPage();
            SetApplyEnabled(false);
            ctx_.dialog.generalChanged = false;
            break;
        case kAdvancedTab:
            settings::SaveAppInfo(ctx_);
            SaveAdvancedPage();
            SetApplyEnabled(false);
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
    // The bare name first, which the shell resolves against the current folder; then beside the
    // program, then in the folder an install puts it in. Started from anywhere, Help still finds
    // an installed or built copy.
    // A folder's name is bytes, not always UTF-8 (a byte 0xFF, say): the places are worked out
    // on the bytes themselves, one character per byte, so that every name stays as it is.
    const auto clean = [](const std::string& path) {
        return QDir::cleanPath(
                   QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())))
            .toLatin1()
            .toStdString();
    };
    const std::string program = clean(ctx_.platform.process.programFolder());
    std::vector<std::string> folders;
    if (!program.empty() && program != ".") {
        folders.push_back(program);
        const std::string helpFolder = VEXA_HELP_FROM_PROGRAM;
        const std::string installed =
            clean(helpFolder.starts_with('/') ? helpFolder : program + "/" + helpFolder);
        if (installed != program) folders.push_back(installed);
    }
    if (ctx_.platform.shell.open(kHelpFile)) return;
    for (const std::string& folder : folders) {
        if (ctx_.platform.shell.open(folder + "/" + kHelpFile)) return;
    }
    std::string where = "in the current folder";
    for (std::size_t i = 0; i < folders.size(); ++i)
        where += (i + 1 == folders.size() ? " and in " : ", in ") + folders[i];
    ctx_.platform.messageBox.show(std::string("The help file ") + kHelpFile +
                                      " could not be opened. It was looked for " + where +
                                      ": it is in none of them, or no program is set up to "
                                      "show it.",
                                  kMbExclamation, kMessageTitle);
}

void FrmSettings::lblWeb_Click() { (void)ctx_.platform.shell.open(VEXA_HOME_PAGE); }

void FrmSettings::lblEmail_Click() {
    (void)ctx_.platform.shell.open(std::string("mailto:") + VEXA_SUPPORT_MAIL + kMailSubject);
}

}  // namespace vexa
