// telmir_assetgen OUTPUT_FOLDER [--sheet FILE.png]
// Draws every shipped picture and sound into OUTPUT_FOLDER (the folder of the executable).
// With --sheet it also writes one overview picture of everything it drew.
#include "asset_writer.h"
#include "pictures.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const QStringList arguments = application.arguments().mid(1);
    QString output, sheet, icons;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--sheet") && i + 1 < arguments.size())
            sheet = arguments[++i];
        else if (arguments[i] == QLatin1String("--icons") && i + 1 < arguments.size())
            icons = arguments[++i];
        else if (output.isEmpty() && !arguments[i].startsWith(QLatin1String("--")))
            output = arguments[i];
        else {
            std::fprintf(stderr, "assetgen: unexpected argument %s\n", qPrintable(arguments[i]));
            return 2;
        }
    }
    if (output.isEmpty()) {
        std::fprintf(stderr, "usage: telmir_assetgen OUTPUT_FOLDER [--sheet FILE.png] [--icons FOLDER]\n");
        return 2;
    }

    TAssetWriter writer(output);
    MakeFramePictures(writer);
    MakeControlCenterPictures(writer);
    MakeWorkAreaPictures(writer);
    MakeInfoPictures(writer);
    MakeRemotePictures(writer);
    MakeMediaPictures(writer);
    MakeIconPictures(writer);
    MakeSpecialPictures(writer);
    MakeEmoticons(writer);
    MakeSounds(writer);

    if (!sheet.isEmpty() && !MakeContactSheet(writer).save(sheet)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", qPrintable(sheet));
        return 1;
    }
    // The menu icons go to their own folder: the installed hicolor theme, not the program's.
    if (!icons.isEmpty()) {
        TAssetWriter iconWriter(icons);
        MakeDesktopIcons(iconWriter);
        if (iconWriter.Failed())
            return 1;
    }
    return writer.Failed() ? 1 : 0;
}
