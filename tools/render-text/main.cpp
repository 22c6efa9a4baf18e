// render-text: draws a message as the text control does, offscreen, into a PNG file.
//
//   render-text [--angle-x A] [--angle-y A] [--angle-z A] [--depth D] [--color 0xBBGGRR]
//               [--back 0xBBGGRR] [--size WxH] [--control WxH+X+Y] [--kind saver|preview]
//               [--samples N] (TEXT | --message N) OUTPUT.png
//
// With --control the projection is made for that rectangle of the picture, as the saver makes
// it for its text control, and the text is drawn whole over the rest of the picture too.
//
// Lines of TEXT are separated by a carriage return, a newline or a literal "\n". Needs an X
// display with OpenGL (DISPLAY); nothing is shown on it.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QRegularExpression>
#include <QSurfaceFormat>

#include <cmath>
#include <cstdio>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/GLTextRenderer.h"
#include "controls/renderer/TextMesh.h"
#include "controls/renderer/TextPainterGL.h"
#include "core/Failure.h"
#include "theme/Messages.h"

namespace {

// Prints the reason to stderr and returns 2, so that main can report and stop in a single return
// statement. Each failure that main detects itself ends here, which keeps its exit status apart
// from the 0 of a written picture.
int Fail(const QString& message) {
    std::fprintf(stderr, "render-text: %s\n", qPrintable(message));
    return 2;
}

bool ParseNumber(const QString& text, double& out) {
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

// With a 0x prefix the digits are read as hexadecimal, otherwise as decimal, so "0xFF0000" and
// "16711680" are the same blue, while "FF0000" without the prefix is refused. The value is read
// into 64 bits and checked before it is narrowed, and out keeps its old value on failure.
bool ParseColor(const QString& text, std::int32_t& out) {
    bool ok = false;
    const qlonglong v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                            ? text.mid(2).toLongLong(&ok, 16)
                            : text.toLongLong(&ok, 10);
    if (!ok || v < 0 || v > 0xFFFFFF) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

// Works in two stages: first every argument is read and checked, then the OpenGL objects are made
// and the message drawn. A bad option is thus reported before any context or framebuffer exists,
// though the application object already needs the display.
int main(int argc, char** argv) {
    // Must come before QGuiApplication is constructed, because the constructor picks the platform
    // plugin from this variable. It replaces whatever the user had set there.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("render-text"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws a message as vexascr's text control does, into a PNG."));
    parser.addHelpOption();
    // Options with a default can be read through value() whether or not they were given. The
    // control and message options have none, so the code below asks isSet for them first.
    const QCommandLineOption angleX(QStringLiteral("angle-x"),
                                    QStringLiteral("Turn about X, degrees."), QStringLiteral("A"),
                                    QStringLiteral("0"));
    const QCommandLineOption angleY(QStringLiteral("angle-y"),
                                    QStringLiteral("Turn about Y, degrees."), QStringLiteral("A"),
                                    QStringLiteral("0"));
    const QCommandLineOption angleZ(QStringLiteral("angle-z"),
                                    QStringLiteral("Turn about Z, degrees."), QStringLiteral("A"),
                                    QStringLiteral("0"));
    const QCommandLineOption depth(QStringLiteral("depth"),
                                   QStringLiteral("Depth; more negative is farther."),
                                   QStringLiteral("D"), QStringLiteral("-4"));
    const QCommandLineOption color(QStringLiteral("color"),
                                   QStringLiteral("Text colour, 0xBBGGRR."), QStringLiteral("C"),
                                   QStringLiteral("0xFF0000"));
    const QCommandLineOption back(QStringLiteral("back"),
                                  QStringLiteral("Background colour, 0xBBGGRR."),
                                  QStringLiteral("C"), QStringLiteral("0"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Picture size in pixels."),
                                  QStringLiteral("WxH"), QStringLiteral("1024x768"));
    const QCommandLineOption control(
        QStringLiteral("control"),
        QStringLiteral("The text control's rectangle in the picture (default: all of it)."),
        QStringLiteral("WxH+X+Y"));
    const QCommandLineOption kind(QStringLiteral("kind"),
                                  QStringLiteral("Font of the saver or of the preview."),
                                  QStringLiteral("saver|preview"), QStringLiteral("saver"));
    const QCommandLineOption samples(QStringLiteral("samples"),
                                     QStringLiteral("Multisampling (0 for none)."),
                                     QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption message(QStringLiteral("message"),
                                     QStringLiteral("Draw message N (1-31) of the theme."),
                                     QStringLiteral("N"));
    for (const auto& o :
         {angleX, angleY, angleZ, depth, color, back, size, control, kind, samples, message}) {
        parser.addOption(o);
    }
    parser.addPositionalArgument(QStringLiteral("text"),
                                 QStringLiteral("The message (unless --message)."));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The PNG to write."));
    // Does not return for --help or for an unknown option: Qt prints its text and ends the
    // program.
    parser.process(app);

    QStringList args = parser.positionalArguments();
    QString text;
    if (parser.isSet(message)) {
        bool ok = false;
        const int n = parser.value(message).toInt(&ok);
        // The range is checked on the int, before the cast to 16 bits, so a large number cannot
        // wrap round into a valid message.
        if (!ok || n < 1 || n > vexa::theme::kMessageCount)
            return Fail(QStringLiteral("--message takes 1 to 31"));
        text = QString::fromStdString(vexa::theme::MessageText(static_cast<std::int16_t>(n)));
    } else {
        if (args.isEmpty()) return Fail(QStringLiteral("no text given (see --help)"));
        text = args.takeFirst();
        // The order matters. A carriage return with a newline must shrink to one return before
        // lone newlines are converted; the other way round, "a\r\nb" would get an empty line
        // between a and b.
        text.replace(QLatin1String("\\n"), QLatin1String("\r"));
        text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
        text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    }
    // The text, if it was expected, has been taken off the list by now, so what remains must be
    // the output alone. Giving both --message and a text leaves two arguments and is refused.
    if (args.size() != 1) return Fail(QStringLiteral("give exactly one output file (see --help)"));
    const QString output = args.first();

    vexa::gltext::Scene scene;
    if (!ParseNumber(parser.value(angleX), scene.pose.angleX) ||
        !ParseNumber(parser.value(angleY), scene.pose.angleY) ||
        !ParseNumber(parser.value(angleZ), scene.pose.angleZ) ||
        !ParseNumber(parser.value(depth), scene.pose.depth)) {
        return Fail(QStringLiteral("angles and depth must be finite numbers"));
    }
    if (!ParseColor(parser.value(color), scene.color) ||
        !ParseColor(parser.value(back), scene.backColor)) {
        return Fail(QStringLiteral("colours are 0xBBGGRR or a decimal number up to 16777215"));
    }
    const QStringList wh = parser.value(size).split(QLatin1Char('x'));
    // A part that is not a number becomes 0, as does a size without exactly two parts, so the
    // range check below rejects both cases.
    const int width = wh.size() == 2 ? wh[0].toInt() : 0;
    const int height = wh.size() == 2 ? wh[1].toInt() : 0;
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        return Fail(QStringLiteral("--size is WxH, each 1 to 8192"));
    }
    QRect controlRect(0, 0, width, height);
    if (parser.isSet(control)) {
        static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$"));
        const QRegularExpressionMatch m = form.match(parser.value(control));
        if (m.hasMatch()) {
            // The groups are in the order W, H, X, Y, whereas QRect takes x and y first.
            controlRect = QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                                m.captured(2).toInt());
        }
        // hasMatch is tested again because without a match controlRect is still the whole picture
        // and would pass the other tests. isEmpty catches a zero width or height such as 0x50+0+0.
        if (!m.hasMatch() || controlRect.isEmpty() ||
            !QRect(0, 0, width, height).contains(controlRect)) {
            return Fail(QStringLiteral("--control is WxH+X+Y, inside the picture"));
        }
    }
    // Checked here because the choice of font below treats anything other than "saver" as the
    // preview.
    const QString kindName = parser.value(kind);
    if (kindName != QLatin1String("saver") && kindName != QLatin1String("preview")) {
        return Fail(QStringLiteral("--kind is saver or preview"));
    }
    const int sampleCount = parser.value(samples).toInt();

    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    // The context must be current before the framebuffer and the painter are set up. Both are
    // declared after it, so they are also destroyed before it.
    if (!context.create() || !context.makeCurrent(&surface)) {
        return Fail(QStringLiteral("no OpenGL context on this display"));
    }

    const QFont font = vexa::gltext::MakeFont(
        vexa::gltext::DesignFont(kindName == QLatin1String("saver") ? vexa::RendererKind::Saver
                                                                    : vexa::RendererKind::Preview));
    const vexa::gltext::TextMesh mesh = vexa::gltext::BuildTextMesh(text, font);

    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    // A negative count is taken as 0, which means no multisampling.
    fboFormat.setSamples(std::max(sampleCount, 0));
    QOpenGLFramebufferObject fbo(width, height, fboFormat);
    if (!fbo.isValid() || !fbo.bind()) return Fail(QStringLiteral("cannot make a framebuffer"));

    vexa::gltext::TextPainterGL painter;
    try {
        painter.initialize(vexa::gltext::kVertexShader, vexa::gltext::kFragmentShader);
    } catch (const vexa::Failure& f) {
        return Fail(QString::fromStdString(f.what()));
    }
    // The rectangle for paint is flipped below. In a picture 768 high, a control of 200x100+10+20
    // has bottom() 119, the last row inside it, so its lower edge in OpenGL is 768 - 119 - 1 =
    // 648.
    painter.upload(mesh);
    // OpenGL counts rows from the bottom.
    painter.paint(scene, QSize(width, height),
                  QRect(controlRect.x(), height - controlRect.bottom() - 1, controlRect.width(),
                        controlRect.height()));
    // toImage resolves the samples and puts the top row first again. It needs the context current,
    // as does the painter's release after it.
    const QImage image = fbo.toImage();
    painter.release();
    // The format is named, so the file is a PNG whatever its extension.
    if (!image.save(output, "PNG")) return Fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
