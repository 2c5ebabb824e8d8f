#include "console_common/widgets/console_style.h"

#include "console_common/widgets/font_faces.h"
#include "platform/standard_streams.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>
#include <string_view>

namespace compass {

namespace {

// Fusion shades a button's face with a gradient, so a red face shows pink.
// The designed faces are flat, in a raised frame as on the designer's
// desktop; the rest of Fusion stays. The button with the focus shows it as
// on that desktop too: a dotted frame inside the face, black on a light face
// and white on a dark one, the face around it untouched.
class FlatButtonStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Between the bevel and the focus frame, two rows of face.
    static constexpr int kFocusInset = 3;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelButtonCommand) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRect r = option->rect.adjusted(0, 0, -1, -1);
        const bool sunken = (option->state & (State_Sunken | State_On)) != 0;
        painter->save();
        painter->fillRect(option->rect, option->palette.button());
        const QColor light = sunken ? QColor(105, 105, 105) : QColor(255, 255, 255);
        const QColor dark = sunken ? QColor(255, 255, 255) : QColor(105, 105, 105);
        painter->setPen(light);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->setPen(dark);
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        if ((option->state & State_HasFocus) != 0) {
            const QColor face = option->palette.button().color();
            const bool lightFace = qGray(face.rgb()) >= 128;
            // Every other pixel, as that desktop dots it.
            QPen dots(lightFace ? Qt::black : Qt::white, 0);
            dots.setDashPattern({1, 1});
            painter->setPen(dots);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r.adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset));
        }
        painter->restore();
    }
};

} // namespace

void useConsoleStyle(QApplication& app) {
    for (const QString& notice : installFontFaces()) {
        const QByteArray line =
            (QCoreApplication::applicationName() + QStringLiteral(": ") + notice + '\n').toUtf8();
        writeText(StandardStream::Error,
                  std::string_view(line.data(), static_cast<std::size_t>(line.size())));
    }
    // Fusion paints a button in its palette's button colour on every desktop.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        app.setStyle(new FlatButtonStyle(fusion));
    }
    app.setFont(designFont(kSongTi, 9));
    // Every text of the windows is Chinese, so Qt's own (its file dialogs,
    // the text boxes' menus) are too, whatever the user's language: its
    // translation, and the locale that names file types and writes dates.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's catalogue where Qt was installed; the Windows package holds the
    // part the windows use, Qt's base, in translations beside the program.
    auto* qtTexts = new QTranslator(&app);
    if (qtTexts->load(chinese, QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qtTexts->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QCoreApplication::applicationDirPath() + QStringLiteral("/translations"))) {
        QApplication::installTranslator(qtTexts);
    }
}

} // namespace compass
