#pragma once
#include <QImage>
#include <QString>

class TAssetWriter;

// Where the program looks for its skin pictures, relative to the executable's folder.
inline const QString SkinFolder = QStringLiteral("Skins/BlueSky/");

// One function per group of shipped files; each writes its files through the writer.
void MakeFramePictures(TAssetWriter& writer);         // the skinned frame of every large window
void MakeControlCenterPictures(TAssetWriter& writer); // the main window's content frame
void MakeWorkAreaPictures(TAssetWriter& writer);      // chat window: side work area, tool pictures
void MakeInfoPictures(TAssetWriter& writer);          // user information window, about box, history bar
void MakeRemotePictures(TAssetWriter& writer);        // remote viewer frame and full-screen bar
void MakeMediaPictures(TAssetWriter& writer);         // audio/video pane
void MakeIconPictures(TAssetWriter& writer);          // status, tray, contact-tree and other 16 x 16 icons
void MakeSpecialPictures(TAssetWriter& writer);       // placeholder, failed download, notice icon
void MakeEmoticons(TAssetWriter& writer);             // the base emoticon set and basepic.txt
void MakeSounds(TAssetWriter& writer);                // notice sounds for the settings dialog
void MakeDesktopIcons(TAssetWriter& writer);          // hicolor/NxN/apps/telmir.png for the menu

// All pictures the writer produced, laid out on one sheet with their names.
QImage MakeContactSheet(const TAssetWriter& writer);
