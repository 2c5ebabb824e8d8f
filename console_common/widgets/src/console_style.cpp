#include "console_widgets/console_style.h"

#include "console_widgets/font_faces.h"

#include <QApplication>
#include <QStyleFactory>

namespace compass {

void useConsoleStyle(QApplication& app) {
    installFontFaces();
    // Fusion paints a button in its palette's button colour on every desktop.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        app.setStyle(fusion);
    }
    app.setFont(designFont(kSongTi, 9));
}

} // namespace compass
