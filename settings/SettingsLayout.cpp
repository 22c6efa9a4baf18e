// Builds frmSettings: every control at its design place, converted from twips to pixels.
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionSlider>

#include <tuple>

#include <algorithm>

#include "core/Failure.h"

#include "context/Context.h"
#include "core/TextColor.h"
#include "platform/ScreenMetrics.h"
#include "settings/FrmSettings.h"
#include "settings/store/SettingsTable.h"

namespace vexa {

using settings::BgrColor;
using settings::DesignFont;

namespace {

// Both sizes go through scale_ before any widget sees them. At 15 twips per pixel the width of
// 6060 becomes 404 pixels. The dialog, its body and the scroll area all start from this one size.
constexpr double kFormWidth = 6060;  // client area, twips
constexpr double kFormHeight = 5124;

const char* const kTitleCaption = "  Screen Saver Settings";
// The order is a contract: an item's position is the unit index that the General page uses to pick
// its limits and that it stores as the unit entry, 0 for seconds and 1 for minutes. Reordering the
// items would change the meaning of settings already stored.
const char* const kUnitItems[] = {"second(s)", "minutes(s)"};

// The program's icon: a blue 3D "V" on black, as the saver shows its text.
QIcon MakeIcon() {
    QIcon icon;
    // Each size is drawn afresh instead of scaled from one picture, so the letter stays sharp; the
    // icon then holds five pixmaps for the window system to choose from.
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font = DesignFont("Arial", 10, true);
        // Replaces the point size given to DesignFont, so the letter follows the pixmap and not
        // the screen's resolution: 12 pixels high type in a 16 pixel icon, 48 in a 64 pixel one.
        font.setPixelSize(size * 3 / 4);
        QPainterPath v;
        v.addText(0, 0, font, "V");
        const QRectF box = v.boundingRect();
        // addText puts the baseline at y = 0, so the letter's outline lies mostly above the
        // pixmap. Moving the centre of its bounding box to the middle of the pixmap brings it into
        // view and centres it by its real outline.
        v.translate(-box.center() + QPointF(size / 2.0, size / 2.0));
        const double depth = std::max(1.0, size / 16.0);
        p.setBrush(BgrColor(0x800000));
        // The sides of the letter are copies half a pixel apart, drawn from the farthest to the
        // nearest, with the bright face painted over them last. A 16 pixel icon has depth 1 and
        // copies at 1 and 0.5 pixels; a 64 pixel icon has depth 4 and eight copies, from 4 down to
        // 0.5.
        for (int i = static_cast<int>(depth * 2); i > 0; --i)
            p.drawPath(v.translated(i / 2.0, i / 2.0));
        p.setBrush(BgrColor(kBlue));
        p.drawPath(v);
        icon.addPixmap(pixmap);
    }
    return icon;
}

void SetTextColor(QWidget* w, std::int32_t bgr) {
    // A changed copy of the widget's own palette is set back, so its other colours stay. Labels
    // and plain line frames both paint with WindowText, which is why the About page's separator
    // can be coloured through here too.
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, BgrColor(bgr));
    palette.setColor(QPalette::Text, BgrColor(bgr));
    w->setPalette(palette);
}

}  // namespace

// Builds controls with their starting values and reads no stored setting; that is left to the
// load. The order matters: the scale comes before any placing, the tab control before its pages,
// and the keyboard order last, because it needs the controls of every page. The context must
// outlive the dialog, which keeps pointers into its settings.
FrmSettings::FrmSettings(Context& ctx) : QDialog(nullptr), ctx_(ctx) {
    // The first screen query: a failure here fails the dialog's creation.
    scale_.x = ctx_.platform.screen.twipsPerPixelX();
    scale_.y = ctx_.platform.screen.twipsPerPixelY();
    // Every placement depends on these two values, and a zero would leave no usable conversion.
    // Written as a negated test, the check also turns away a NaN, which a test for "zero or less"
    // would let through.
    if (!(scale_.x > 0) || !(scale_.y > 0)) {
        throw Failure(FailureKind::Platform, "the screen reports no size of its pixels");
    }
    setObjectName("frmSettings");
    setWindowTitle(kTitleCaption);
    setWindowIcon(MakeIcon());
    // A fixed dialog frame: a close box, no minimise or maximise box, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Set before any child exists: labels are measured with the font they inherit from the dialog,
    // and the General page derives its bold heading from it.
    setFont(settings::DialogFont());
    setFixedSize(scale_.px(kFormWidth), scale_.py(kFormHeight));
    setSizeGripEnabled(false);
    body_ = new QWidget;
    body_->setObjectName("body");
    // Takes the dialog's size, so it must follow the setFixedSize above. The body keeps this
    // design size even where the dialog is later made smaller, and that difference is what the
    // scroll area scrolls.
    body_->setFixedSize(size());
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("scroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself from becoming a stop when the user moves with Tab.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The body was made without a parent; from here the scroll area owns and deletes it, with
    // every control placed on it.
    scroll_->setWidget(body_);
    scroll_->setGeometry(rect());
    BuildFrame();
    BuildGeneralPage(SSTab_->addPage("General"));
    BuildAdvancedPage(SSTab_->addPage("Advanced"));
    BuildSupportPage(SSTab_->addPage("Support"));
    BuildAboutPage(SSTab_->addPage("About"));
    SetKeyboardOrder();
}

// This body runs before the members are destroyed and before QObject deletes the child widgets.
// Both steps can make a control emit a signal, and the lambdas connected here would then use a
// half-destroyed form. The search covers children at every depth, so controls inside pages and
// frames are silenced too.
FrmSettings::~FrmSettings() {
    // The controls' handlers point into this form, which is going away: no more events from them.
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

// The control wrappers get this function and run their handlers through it, so a Failure ends in a
// message box and does not unwind through Qt's event loop. It holds a bare pointer to the form and
// must not be used after it.
settings::Guard FrmSettings::guard() {
    return [this](const settings::Handler& h) { Guarded(h); };
}

namespace {

// A label at its design place whose box grows to its text where the installed face is wider
// than the design's, keeping the side its text is aligned to.
QLabel* PlaceLabel(QLabel* label, const QRect& box, Qt::Alignment align) {
    label->setAlignment(align | Qt::AlignVCenter);
    label->setGeometry(box);
    // The label's font, text and word wrap must be set before this call, because the box is
    // computed from them once and does not follow later changes.
    const QFontMetrics fm(label->font());
    QRect r = box;
    if (!label->wordWrap()) {
        // Two spare pixels keep the last letter from being cut. If the text then needs 109 pixels
        // in a box of 100, a centred label moves its left edge out by 4 and its right edge by 5,
        // while a left-aligned one keeps its left edge and gains 9 on the right. A wrapping label
        // skips this and keeps its design width.
        const int need = fm.horizontalAdvance(label->text()) + 2;
        if (need > r.width()) {
            const int grow = need - r.width();
            if (align & Qt::AlignHCenter) r.adjust(-grow / 2, 0, grow - grow / 2, 0);
            else r.setWidth(need);
        }
    }
    // The height grows about the middle, so the text stays on its design line: a 19 pixel font in
    // a 16 pixel box moves the top up by 1 and the bottom down by 2.
    if (fm.height() > r.height()) {
        const int grow = fm.height() - r.height();
        r.adjust(0, -grow / 2, 0, grow - grow / 2);
    }
    label->setGeometry(r);
    return label;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    // Plain text keeps Qt from reading a caption as rich text if it happens to look like markup.
    // With margin and indent at 0 the text starts at the edge of the box, which the width computed
    // in PlaceLabel relies on.
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
    label->setIndent(0);
    return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption, const QRect& r) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter presses the focused button; OK only while the focus is on something else.
    button->setAutoDefault(true);
    button->setGeometry(r);
    return button;
}

QGroupBox* NewFrame(QWidget* parent, const char* name, const QString& caption, const QRect& r) {
    auto* frame = new settings::Frame(caption, parent);
    frame->setObjectName(name);
    frame->setGeometry(r);
    return frame;
}

QComboBox* NewCombo(QWidget* parent, const char* name, const QRect& r) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(r);
    return combo;
}

}  // namespace

void FrmSettings::BuildFrame() {
    lblMainTitle_ = NewLabel(body_, "lblMainTitle", "");
    lblMainTitle_->setFont(DesignFont("Arial", 10.8));
    PlaceLabel(lblMainTitle_, scale_.rect(0, 96, 0, 252), Qt::AlignLeft);

    SSTab_ = new settings::TabControl(body_, guard());
    SSTab_->setObjectName("SSTab");
    SSTab_->setGeometry(scale_.rect(144, 456, 5772, 3984));
    // The handler names the page-change event only; the tab control was given the guard at its
    // creation, so no Guarded call is needed here, unlike the plain buttons below.
    SSTab_->click = [this] { SSTab_Click(); };

    cmdHelp_ = NewButton(body_, "cmdHelp", "Help", scale_.rect(156, 4632, 972, 348));
    cmdOk_ = NewButton(body_, "cmdOk", "OK", scale_.rect(2508, 4632, 972, 348));
    cmdCancel_ = NewButton(body_, "cmdCancel", "Cancel", scale_.rect(3708, 4632, 972, 348));
    cmdApply_ = NewButton(body_, "cmdApply", "Apply", scale_.rect(4908, 4632, 972, 348));
    cmdOk_->setDefault(true);
    // Nothing has changed yet. A handler that alters a setting enables the button again through
    // SetApplyEnabled, as MarkGeneralChanged does.
    cmdApply_->setEnabled(false);
    // Plain Qt buttons know nothing of the guard, so each connection wraps its handler in Guarded
    // itself. A new button connected without it would let a Failure escape into Qt.
    connect(cmdHelp_, &QPushButton::clicked, this,
            [this] { Guarded([this] { cmdHelp_Click(); }); });
    connect(cmdOk_, &QPushButton::clicked, this, [this] { Guarded([this] { cmdOK_Click(); }); });
    connect(cmdCancel_, &QPushButton::clicked, this,
            [this] { Guarded([this] { cmdCancel_Click(); }); });
    connect(cmdApply_, &QPushButton::clicked, this,
            [this] { Guarded([this] { cmdApply_Click(); }); });
}

void FrmSettings::BuildGeneralPage(QWidget* page) {
    lblAppear_ = NewLabel(page, "lblAppear", "You may modify the appearance of the text display.");
    // A copy of the dialog's font, made bold and set before PlaceLabel, so that the wider bold
    // letters are the ones measured.
    QFont bold = font();
    bold.setBold(true);
    lblAppear_->setFont(bold);
    PlaceLabel(lblAppear_, scale_.rect(744, 600, 4236, 192), Qt::AlignLeft);

    // Builds one interval's number box, up-down and unit box.
    auto interval = [&](const char* labelName, const char* caption, double labelLeft,
                        double labelWidth, double labelTop, const char* boxName,
                        const char* upDownName, const char* unitName, double boxTop, double unitTop,
                        std::unique_ptr<settings::TextBox>& box,
                        std::unique_ptr<settings::UpDown>& upDown,
                        std::unique_ptr<settings::ComboBox>& unit) -> QLabel* {
        QLabel* label = NewLabel(page, labelName, caption);
        PlaceLabel(label, scale_.rect(labelLeft, labelTop, labelWidth, 192), Qt::AlignLeft);
        // This starting number matters beyond looks: if the load stops before choosing a unit,
        // saving the page writes the number shown here as seconds, so 30 is stored as 30 seconds.
        auto* edit = new QLineEdit("30", page);
        edit->setObjectName(boxName);
        edit->setReadOnly(true);  // locked: only the arrows change it
        edit->setGeometry(scale_.rect(2640, boxTop, 406, 288));
        // The caption reads on the same line as the number beside it.
        label->move(label->x(), edit->geometry().center().y() - label->height() / 2 + 1);
        box = std::make_unique<settings::TextBox>(edit, guard());
        // One holder carries both arrow buttons, so the pair has a single place on the page and
        // can be enabled or disabled as one widget.
        auto* holder = new QWidget(page);
        holder->setObjectName(upDownName);
        holder->setGeometry(scale_.rect(3046, boxTop, 240, 288));
        auto* up = new QToolButton(holder);
        auto* down = new QToolButton(holder);
        up->setObjectName(QString(upDownName) + "Up");
        down->setObjectName(QString(upDownName) + "Down");
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        const int h = holder->height();
        up->setGeometry(0, 0, holder->width(), h / 2);
        // The lower arrow takes what the halving leaves over, so no gap remains: a holder 19
        // pixels high gives 9 to the upper arrow and 10 to the lower.
        down->setGeometry(0, h / 2, holder->width(), h - h / 2);
        // The up-down is built on the number box, which must therefore exist first. The class
        // declares the boxes before the up-downs, so at destruction the up-downs go first.
        upDown = std::make_unique<settings::UpDown>(holder, up, down, *box, guard());
        upDown->setEnabled(false);  // until a unit is chosen
        unit = std::make_unique<settings::ComboBox>(
            NewCombo(page, unitName, scale_.rect(3432, unitTop, 1140, 315)), guard());
        // The items go in while the box has no click handler, so filling it cannot reach
        // UnitChange, whose Interval still holds null pointers at this point. The width is fitted
        // afterwards, when the texts are known.
        for (const char* item : kUnitItems) unit->addItem(item);
        unit->fitToItems();
        return label;
    };
    lblChgText_ = interval("lblChgText", "Change the text every", 972, 1536, 1152, "txtChgText",
                           "udText", "cboChgText", 1116, 1104, txtChgText_, udText_, cboChgText_);

    fraColor_ = NewFrame(page, "fraColor", "Text Color", scale_.rect(840, 1680, 4044, 924));
    fraColor_->setToolTip("Choose 1 Color or Random Colors");
    struct BoxPlace {
        const char* name;
        double left, top, width;
    };
    // The first row is a placeholder, so that a row's index equals the colour's number, 1 to 7, as
    // in the names, the settings and chkColor_. The boxes stand in two lines, four at 264 and
    // three at 564.
    static constexpr BoxPlace kBoxes[kColorCount + 1] = {{"", 0, 0, 0},
                                                         {"chkBlue", 324, 264, 696},
                                                         {"chkGreen", 1188, 264, 756},
                                                         {"chkRed", 2208, 264, 684},
                                                         {"chkWhite", 3096, 264, 744},
                                                         {"chkYellow", 588, 564, 768},
                                                         {"chkCyan", 1668, 564, 756},
                                                         {"chkMagenta", 2640, 564, 924}};
    // Starts at 1 and leaves chkColor_[0] null; code that walks the boxes must start at 1 as well.
    for (int i = 1; i <= kColorCount; ++i) {
        const BoxPlace& place = kBoxes[i];
        auto* box = new settings::TriStateBox(
            QString::fromUtf8(kTextColorNames[i].data(),
                              static_cast<int>(kTextColorNames[i].size())),
            fraColor_);
        box->setObjectName(place.name);
        QRect r = scale_.rect(place.left, place.top, place.width, 240);
        // The design width is a minimum: where the installed font makes a caption wider, the box
        // grows to the right and the text is not cut.
        r.setWidth(std::max(r.width(), box->sizeHint().width()));
        box->setGeometry(r);
        chkColor_[i] = std::make_unique<settings::CheckBox>(box, guard());
        // The index is captured by value, since the loop variable is gone when the user clicks. It
        // goes on unchanged as the index into colorEnabled.
        chkColor_[i]->click = [this, i] { chkColor_Click(i); };
    }

    lblChgColors_ =
        interval("lblChgColors", "Change text color every", 828, 1680, 2976, "txtChgCol", "udColor",
                 "cboChgColor", 2964, 2952, txtChgCol_, udColor_, cboChgColor_);

    // Must come after both interval calls, which create the controls these bare pointers refer to.
    // The last pointer leads straight into the context's settings, so a changed number takes
    // effect there at once, before anything is saved.
    textInterval_ = {cboChgText_.get(), txtChgText_.get(), udText_.get(),
                     &ctx_.settings.textIntervalSec};
    colorInterval_ = {cboChgColor_.get(), txtChgCol_.get(), udColor_.get(),
                      &ctx_.settings.colorIntervalSec};
    // Attached last, because the handlers use the complete Interval. Choosing minutes, for
    // example, runs UnitChange, which sets the up-down to the limits 1 to 30 and the value 1, and
    // then NumberChange, which updates the total.
    cboChgText_->click = [this] { cboChgText_Click(); };
    txtChgText_->change = [this] { txtChgText_Change(); };
    cboChgColor_->click = [this] { cboChgColor_Click(); };
    txtChgCol_->change = [this] { txtChgCol_Change(); };

    cmdGenDef_ = NewButton(page, "cmdGenDef", "Get Defaults", scale_.rect(288, 3456, 1224, 324));
    cmdGenDef_->setToolTip("Restore Original Defaults");
    connect(cmdGenDef_, &QPushButton::clicked, this,
            [this] { Guarded([this] { cmdGenDef_Click(); }); });
}

void FrmSettings::BuildAdvancedPage(QWidget* page) {
    advancedPage_ = page;
    PlaceLabel(NewLabel(page, "lbl3dEffect", "3D Rotational Effect"),
               scale_.rect(1150, 540, 1404, 192), Qt::AlignLeft);
    cbo3DEffect_ = std::make_unique<settings::ComboBox>(
        NewCombo(page, "cbo3DEffect", scale_.rect(672, 804, 2445, 315)), guard());
    cbo3DEffect_->widget()->setToolTip("3D Rotational Effect");
    PlaceLabel(NewLabel(page, "lblSizeBox", "Size of Effect"), scale_.rect(3904, 540, 912, 192),
               Qt::AlignLeft);
    cboScreenSiz_ = std::make_unique<settings::ComboBox>(
        NewCombo(page, "cboScreenSiz", scale_.rect(3650, 804, 1450, 315)), guard());
    cboScreenSiz_->widget()->setToolTip("Size of Saver on Screen");

    QGroupBox* fraRot = NewFrame(page, "fraRot", "Speed", scale_.rect(648, 1368, 4440, 780));
    fraRot->setToolTip("Speed of Text Movement");
    auto* slider = new QSlider(Qt::Horizontal, fraRot);
    slider->setObjectName("sldSpeed");
    // The range and the starting value come from the same table entry, so the slider cannot begin
    // outside its own limits.
    slider->setRange(settings::kSpeed.lowest, settings::kSpeed.highest);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setValue(settings::kSpeed.dialogDefault);  // until the page is loaded
    // The geometry must be set before the style is asked about the handle below, because that
    // question passes on the slider's rectangle.
    slider->setGeometry(scale_.rect(708, 240, 3012, 396));
    sldSpeed_ = std::make_unique<settings::Slider>(slider, guard());
    // "Slow" and "Fast" stand level with the slider's groove, wherever the style draws it.
    QStyleOptionSlider groove;
    // initFrom copies just the general widget state, and the slider's own method for filling the
    // option is protected, so orientation, range and ticks are copied by hand. The slider's
    // position is not needed, as only the height of the handle is used.
    groove.initFrom(slider);
    groove.orientation = Qt::Horizontal;
    groove.minimum = slider->minimum();
    groove.maximum = slider->maximum();
    groove.tickPosition = slider->tickPosition();
    groove.tickInterval = slider->tickInterval();
    groove.rect = slider->rect();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &groove,
                                                         QStyle::SC_SliderHandle, slider);
    // The handle's rectangle is relative to the slider, while the two labels are placed in the
    // frame, so the slider's top is added. With a top of 16 and a handle centre of 10 the groove
    // is at 26, and a label 15 pixels high goes to 19.
    const int grooveCentre = slider->y() + handle.center().y();
    for (auto [name, caption, left, width] : {std::tuple{"lblSlow", "Slow", 264.0, 420.0},
                                              std::tuple{"lblFast", "Fast", 3804.0, 468.0}}) {
        QLabel* label = PlaceLabel(NewLabel(fraRot, name, caption),
                                   scale_.rect(left, 336, width, 228), Qt::AlignLeft);
        // Replaces the vertical place that PlaceLabel has just set; from the design only the left
        // edge and the size remain.
        label->move(label->x(), grooveCentre - label->height() / 2);
    }

    PlaceLabel(NewLabel(page, "lblReduce", "Reduce Speed"), scale_.rect(500, 2520, 1104, 192),
               Qt::AlignLeft);
    cboReduce_ = std::make_unique<settings::ComboBox>(
        NewCombo(page, "cboReduce", scale_.rect(400, 2784, 1330, 315)), guard());
    cboReduce_->widget()->setToolTip("Reduce Speed Between");

    QGroupBox* fraRes = NewFrame(page, "fraRes", "Lower Res", scale_.rect(2088, 2652, 1230, 1128));
    fraRes->setToolTip("Automatically Lower Resolution to");
    // The position in this list is the index that optRes_Click receives and that the keyboard
    // order uses: 0 for "No", 1 for 800x600 and 2 for 640x480.
    std::vector<QRadioButton*> buttons;
    const char* const captions[] = {"No", "800x600", "640x480"};
    const double tops[] = {240, 516, 780};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(captions[i], fraRes);
        b->setObjectName(QString("optRes%1").arg(i));
        QRect r = scale_.rect(156, tops[i], 990, 240);
        r.setWidth(std::max(r.width(), b->sizeHint().width()));
        b->setGeometry(r);
        buttons.push_back(b);
    }
    // Checked before the click handler is attached further down, so this starting choice does not
    // count as a change by the user.
    buttons[0]->setChecked(true);  // "No" until the page is loaded
    optRes_ = std::make_unique<settings::OptionGroup>(std::move(buttons), guard());

    // The design's 1716 x 1200 holds four short lines; a Linux kernel release ("6.1.0-18-amd64")
    // makes the first one long. The frame takes the free room around its design place, from
    // beside "Lower Res" to the page's edge and up to "Speed", and keeps its bottom: room for
    // six lines, so the first can wrap onto a second and a third.
    constexpr int kSysLeft = 3480, kSysTop = 2280, kSysWidth = 2196, kSysHeight = 3780 - kSysTop;
    fraSys_ = NewFrame(page, "fraSys", "System Info",
                       scale_.rect(kSysLeft, kSysTop, kSysWidth, kSysHeight));
    lblInfo_ = NewLabel(fraSys_, "lblInfo", "");
    lblInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The summary arrives later, so the label gets a fixed box instead of one measured from its
    // text. Inside a frame of 2196 by 1500 twips it is 2004 wide and 1224 high, which leaves 204
    // twips for each of six lines.
    lblInfo_->setGeometry(scale_.rect(96, 228, kSysWidth - 2 * 96, kSysHeight - 228 - 48));

    cmdAdvDef_ = NewButton(page, "cmdAdvDef", "Get Defaults", scale_.rect(288, 3456, 1224, 324));
    cmdAdvDef_->setToolTip("Restore Original Defaults");

    // Attached after the slider and the options have their starting values, so setting those does
    // not run these handlers.
    cbo3DEffect_->click = [this] { cbo3DEffect_Click(); };
    cboScreenSiz_->click = [this] { cboScreenSiz_Click(); };
    cboReduce_->click = [this] { cboReduce_Click(); };
    sldSpeed_->change = [this] { sldSpeed_Change(); };
    optRes_->click = [this](int index) { optRes_Click(index); };
    connect(cmdAdvDef_, &QPushButton::clicked, this,
            [this] { Guarded([this] { cmdAdvDef_Click(); }); });
    FillAdvancedLists();
    // Nothing to edit until the first visit has filled the page.
    page->setEnabled(false);
}

void FrmSettings::BuildSupportPage(QWidget* page) {
    lblTitle_ = NewLabel(page, "lblTitle", "Ostrel");
    lblTitle_->setFont(DesignFont("Arial", 16.8));
    SetTextColor(lblTitle_, kRed);
    PlaceLabel(lblTitle_, scale_.rect(0, 564, 0, 384), Qt::AlignHCenter);

    const QFont link = DesignFont("MS Sans Serif", 7.8, false, true);
    lblWeb_ = new settings::LinkLabel("Ostrel Home Page", page);
    lblWeb_->setObjectName("lblWeb");
    lblWeb_->setFont(link);
    SetTextColor(lblWeb_, kBlue);
    lblWeb_->setCursor(Qt::PointingHandCursor);
    lblWeb_->setToolTip(VEXA_HOME_PAGE);
    PlaceLabel(lblWeb_, scale_.rect(1512, 1632, 2652, 192), Qt::AlignHCenter);
    // PlaceLabel only widens a box, so this call shrinks it to the words around the same centre.
    // The hand cursor and tooltip belong to the whole label and would otherwise also appear over
    // the empty space beside the text.
    SetAutoCaption(lblWeb_, lblWeb_->text(), true);
    lblWeb_->clicked = [this] { Guarded([this] { lblWeb_Click(); }); };

    auto* fraLine = new QFrame(page);
    fraLine->setObjectName("fraLine");
    fraLine->setFrameShape(QFrame::HLine);
    fraLine->setFrameShadow(QFrame::Sunken);
    fraLine->setGeometry(scale_.rect(636, 1992, 4356, 144));

    QGroupBox* fraEmail = NewFrame(page, "fraEmail", "", scale_.rect(864, 2292, 3972, 1296));
    QLabel* text = NewLabel(fraEmail, "lblEmailtxt",
                            "For technical support, to provide comments or suggestions, or to "
                            "report defects please send e-mail to the following address:");
    // Must precede PlaceLabel, which would otherwise stretch the label to hold the whole sentence
    // on one line.
    text->setWordWrap(true);
    PlaceLabel(text, scale_.rect(288, 252, 3372, 612), Qt::AlignHCenter);

    lblEmail_ = new settings::LinkLabel(VEXA_SUPPORT_MAIL, fraEmail);
    lblEmail_->setObjectName("lblEmail");
    // This label is made directly and not by NewLabel, so it needs its own plain text setting.
    lblEmail_->setTextFormat(Qt::PlainText);
    lblEmail_->setFont(link);
    SetTextColor(lblEmail_, kBlue);
    lblEmail_->setCursor(Qt::PointingHandCursor);
    // Centred in its box, as the box is centred in the frame: the address is a build setting.
    PlaceLabel(lblEmail_, scale_.rect(1104, 888, 1716, 252), Qt::AlignHCenter);
    lblEmail_->clicked = [this] { Guarded([this] { lblEmail_Click(); }); };
}

void FrmSettings::BuildAboutPage(QWidget* page) {
    lblApplication_ = NewLabel(page, "lblApplication", "Morvane");
    lblApplication_->setFont(DesignFont("Arial", 16.8));
    SetTextColor(lblApplication_, kBlue);
    PlaceLabel(lblApplication_, scale_.rect(0, 492, 0, 384), Qt::AlignHCenter);

    lblSubTitle_ = NewLabel(page, "lblSubTitle", "Gyrodel");
    lblSubTitle_->setFont(DesignFont("Arial", 12));
    SetTextColor(lblSubTitle_, kBlue);
    PlaceLabel(lblSubTitle_, scale_.rect(0, 936, 0, 276), Qt::AlignHCenter);

    auto* line = new QFrame(page);
    line->setObjectName("linSeparator");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    // A plain line frame is drawn in the WindowText colour, so this makes the separator black
    // whatever the desktop theme.
    SetTextColor(line, 0x000000);
    // Both ends are converted separately and the last pixel is included: at 15 twips per pixel the
    // ends fall on 38 and 350, which gives a width of 313.
    line->setGeometry(scale_.px(576), scale_.py(1416), scale_.px(5256) - scale_.px(576) + 1, 1);

    lblVersion_ = NewLabel(page, "lblVersion", "");
    SetTextColor(lblVersion_, 0x000000);
    // The caption is still empty, so the label keeps its design width here; a text set later is
    // centred within that.
    PlaceLabel(lblVersion_, scale_.rect(1416, 2856, 2988, 192), Qt::AlignHCenter);
}

void FrmSettings::SetKeyboardOrder() {
    // One chain serves all the pages, because Qt passes over hidden and disabled controls when Tab
    // is pressed. The order is its own and not that of creation: the slider comes before the
    // "Reduce Speed" list, and Help comes last.
    QWidget* order[] = {SSTab_->tabBar(),
                        txtChgText_->widget(),
                        cboChgText_->widget(),
                        chkColor_[1]->widget(),
                        chkColor_[2]->widget(),
                        chkColor_[3]->widget(),
                        chkColor_[4]->widget(),
                        chkColor_[5]->widget(),
                        chkColor_[6]->widget(),
                        chkColor_[7]->widget(),
                        txtChgCol_->widget(),
                        cboChgColor_->widget(),
                        cmdGenDef_,
                        cbo3DEffect_->widget(),
                        cboScreenSiz_->widget(),
                        sldSpeed_->widget(),
                        cboReduce_->widget(),
                        optRes_->button(0),
                        optRes_->button(1),
                        optRes_->button(2),
                        cmdAdvDef_,
                        lblWeb_,
                        lblEmail_,
                        cmdOk_,
                        cmdCancel_,
                        cmdApply_,
                        cmdHelp_};
    // Links each control to the one before it. The pairs must run from front to back, since each
    // call moves the second control to just behind the first.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void FrmSettings::SetAutoCaption(QLabel* label, const QString& caption, bool keepCentre) {
    label->setText(caption);
    const QFontMetrics fm(label->font());
    // The larger of the two measures is taken because slanted or overhanging letters can reach
    // beyond their advance width.
    const int width = std::max(fm.horizontalAdvance(caption), fm.boundingRect(caption).width()) + 2;
    QRect r = label->geometry();
    const int centre = r.center().x();
    r.setWidth(width);
    // Unlike PlaceLabel, this can also make the box narrower. A box from 100 with a width of 177
    // has its centre at 188; a text needing 90 then starts at 143. Without keepCentre the left
    // edge stays and only the right edge moves.
    if (keepCentre) r.moveLeft(centre - width / 2);
    label->setGeometry(r);
}

}  // namespace vexa
