#pragma once
#include <QImage>

class TAssetWriter;

// Windows put together from the generated pieces the way the program lays them out.
QImage MakeMainWindowMockup(const TAssetWriter& writer);
QImage MakeChatWindowMockup(const TAssetWriter& writer);
