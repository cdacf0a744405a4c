// Writes the main viewer's skin pictures into a folder (the build's Images/Skin).
#include "viewer/main/SkinArt.h"
#include "viewer/main/SkinLayout.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// Renders each skin tile from 1 to kSkinTileCount at its size in kSkinPictureSize and saves it as
// a PNG in the folder given as the first argument, which is created first. The QGuiApplication
// must exist before any QPixmap. Exit code 2 means no folder was given, 1 means a folder or
// picture could not be written, and 0 means success.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    for (int n = 1; n <= viewer::main::kSkinTileCount; ++n) {
        const QPixmap p
            = viewer::main::SkinArt::SkinTile(n, viewer::main::kSkinPictureSize[static_cast<size_t>(n - 1)]);
        const QString path = folder + "/" + viewer::main::SkinArt::SkinFileName(n, ".png");
        if (!p.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
