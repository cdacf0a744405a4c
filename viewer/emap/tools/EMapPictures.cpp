// Writes the e-map window's skin pieces (Images/Skin) and default map pictures (MAP) into
// an application folder.
#include "viewer/emap/EMapArt.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// Takes the application folder as its only argument and returns 0 when every picture is written, 1
// when a folder or file cannot be made, and 2 when no folder is given.
int main(int argc, char** argv)
{
    // The Qt GUI application exists before any picture is drawn.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s APP_FOLDER\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString skin = root + "/Images/Skin", maps = root + "/MAP";
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(skin) || !QDir().mkpath(maps)) {
        std::fprintf(stderr, "cannot make the folders under %s\n", argv[1]);
        return 1;
    }
    namespace art = viewer::emap::EMapArt;
    // Skin pieces are numbered from 1 to kSkinPieceCount, each drawn at its own size and written
    // as PNG; the first failure stops the run.
    for (int n = 1; n <= art::kSkinPieceCount; ++n) {
        const QString path = skin + "/" + art::SkinFileName(n);
        if (!art::SkinPiece(n, art::SkinPieceSize(n)).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const struct {
        bool main;
        const char* name;
    } mapsToWrite[] = { { true, "Main_Map.jpg" }, { false, "Sub_Map.jpg" } };
    for (const auto& m : mapsToWrite) {
        const QString path = maps + "/" + m.name;
        // The flag picks the main or the sub map picture; both are drawn at 1920 by 1080 and saved
        // as JPEG at quality 85.
        if (!art::DefaultMap(m.main, QSize(1920, 1080)).save(path, "JPG", 85)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
