#include "console_common/widgets/font_faces.h"

#include <cmath>

namespace compass {

void installFontFaces() {
    QFont::insertSubstitution(QString::fromUtf8(kSongTi), QString::fromUtf8(kSongTiStandIn));
    QFont::insertSubstitution(QString::fromUtf8(kKaiTi), QString::fromUtf8(kKaiTiStandIn));
    QFont::insertSubstitution(QString::fromUtf8(kLiShu), QString::fromUtf8(kKaiTiStandIn));
}

QFont designFont(const char* face, double points, bool bold) {
    QFont font(QString::fromUtf8(face));
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    return font;
}

const char* dialFace(DialFace face) {
    return face == DialFace::SongTi ? kSongTi : kLiShu;
}

} // namespace compass
