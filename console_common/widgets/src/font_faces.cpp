#include "console_common/widgets/font_faces.h"

#include <QFontDatabase>
#include <array>
#include <cmath>
#include <string_view>

namespace compass {

namespace {

struct FaceNames {
    const char* face;
    // The names the face itself goes by (the first is the face's own), then
    // its stand-ins, nearest first.
    std::vector<const char*> names;
    std::vector<const char*> standIns;
};

// No Li face comes with Windows (隶书 comes with Office); Kai is the
// nearest in style, as on Linux. 楷体 (KaiTi) replaced 楷体_GB2312 in later
// Windows versions.
const std::array<FaceNames, 3>& windowsFaces() {
    static const std::array<FaceNames, 3> faces{{
        {kSongTi, {kSongTi, "SimSun"}, {"新宋体", "NSimSun", kSongTiStandIn}},
        {kKaiTi, {kKaiTi, "KaiTi_GB2312"}, {"楷体", "KaiTi", kKaiTiStandIn}},
        {kLiShu, {kLiShu, "LiSu"}, {"楷体", "KaiTi", kKaiTi, "KaiTi_GB2312", kKaiTiStandIn}},
    }};
    return faces;
}

} // namespace

// Compares the faces as text, since two pointers may differ for the same name.
bool FaceStandIn::operator==(const FaceStandIn& other) const {
    return std::string_view(face) == other.face && drawnWith == other.drawnWith;
}

std::vector<FaceStandIn> windowsStandIns(const std::function<bool(const QString&)>& hasFamily) {
    const auto has = [&hasFamily](const char* name) { return hasFamily(QString::fromUtf8(name)); };
    std::vector<FaceStandIn> standIns;
    for (const FaceNames& face : windowsFaces()) {
        bool present = false;
        for (const char* name : face.names) {
            // One name found is enough; the lookup isn't called again after a hit.
            present = present || has(name);
        }
        if (present) {
            continue;
        }
        FaceStandIn standIn{face.face, {}};
        for (const char* name : face.standIns) {
            if (has(name)) {
                standIn.drawnWith = QString::fromUtf8(name);
                break;
            }
        }
        standIns.push_back(standIn);
    }
    return standIns;
}

QString standInNotice(const FaceStandIn& standIn) {
    const QString face = QString::fromUtf8(standIn.face);
    if (standIn.drawnWith.isEmpty()) {
        return QStringLiteral("the face %1 is not installed, nor any face that stands in for it; "
                              "its texts are drawn in the default face")
            .arg(face);
    }
    return QStringLiteral("the face %1 is not installed; its texts are drawn in %2")
        .arg(face, standIn.drawnWith);
}

QStringList installFontFaces() {
#ifdef _WIN32
    QStringList notices;
    const auto hasFamily = [](const QString& family) { return QFontDatabase::hasFamily(family); };
    for (const FaceStandIn& standIn : windowsStandIns(hasFamily)) {
        // An empty family is not registered: Qt then picks its default face, as the notice says.
        if (!standIn.drawnWith.isEmpty()) {
            QFont::insertSubstitution(QString::fromUtf8(standIn.face), standIn.drawnWith);
        }
        notices << standInNotice(standIn);
    }
    return notices;
#else
    QFont::insertSubstitution(QString::fromUtf8(kSongTi), QString::fromUtf8(kSongTiStandIn));
    QFont::insertSubstitution(QString::fromUtf8(kKaiTi), QString::fromUtf8(kKaiTiStandIn));
    QFont::insertSubstitution(QString::fromUtf8(kLiShu), QString::fromUtf8(kKaiTiStandIn));
    return {};
#endif
}

QFont designFont(const char* face, double points, bool bold) {
    QFont font(QString::fromUtf8(face));
    // Points become pixels at a fixed 96 per inch, whatever the screen's own density: 12 points
    // give 16 pixels, 10.5 give 14.
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    return font;
}

const char* dialFace(DialFace face) {
    return face == DialFace::SongTi ? kSongTi : kLiShu;
}

} // namespace compass
