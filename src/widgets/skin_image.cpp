/*
 * Resolves skin picture names to files under Skins/BlueSky/ and shows them, either on a label or
 * in SkinImage, a widget that paints one pixmap in its fill mode. loadSkin goes through loadFile
 * and then setPixmap, so the pixmap and the recorded name change only after a successful read.
 * With Natural fill, each new picture also resizes the widget.
 */
#include "skin_image.h"

#include "codec/share.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

namespace telmir {

QString skinFolder()
{
    // A non-empty programFolder takes the place of the executable's folder.
    const QString program = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    return program + QStringLiteral("/Skins/BlueSky/");
}

QString skinFile(const QString& name) { return skinFolder() + name; }

QPixmap loadSkinPixmap(const QString& name)
{
    const QString path = skinFile(name);
    // A missing file gives a null pixmap without trying to decode it.
    if (!QFileInfo::exists(path))
        return {};
    return QPixmap(path);
}

bool setLabelSkin(QLabel* label, const QString& name)
{
    const QPixmap pixmap = loadSkinPixmap(name);
    if (pixmap.isNull())
        return false;
    label->setPixmap(pixmap);
    return true;
}

SkinImage::SkinImage(QWidget* parent, Fill fill) : QWidget(parent), fill_(fill) { }

bool SkinImage::loadSkin(const QString& name)
{
    if (!loadFile(skinFile(name)))
        return false;
    skinName_ = name;
    return true;
}

bool SkinImage::loadFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    QPixmap pixmap(path);
    if (pixmap.isNull())
        return false;
    setPixmap(pixmap);
    return true;
}

void SkinImage::setPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    // Natural fill resizes on every new picture, so a smaller picture also shrinks the widget.
    if (fill_ == Fill::Natural)
        fitToPicture();
    update();
}

void SkinImage::clear()
{
    pixmap_ = QPixmap();
    skinName_.clear();
    update();
}

void SkinImage::fitToPicture()
{
    if (!pixmap_.isNull())
        resize(pixmap_.size());
}

void SkinImage::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull())
        return;
    QPainter painter(this);
    switch (fill_) {
    case Fill::Natural:
        painter.drawPixmap(0, 0, pixmap_);
        break;
    case Fill::Stretch:
        painter.drawPixmap(rect(), pixmap_);
        break;
    case Fill::Tile:
        painter.drawTiledPixmap(rect(), pixmap_);
        break;
    case Fill::ExtendRight: {
        painter.drawPixmap(0, 0, pixmap_);
        // Example: a 100-pixel picture in a 160-pixel widget leaves rest = 60, and source column
        // 99 is stretched over x 100 to 159 at the picture's height.
        const int rest = width() - pixmap_.width();
        if (rest > 0)
            painter.drawPixmap(QRect(pixmap_.width(), 0, rest, pixmap_.height()), pixmap_,
                               QRect(pixmap_.width() - 1, 0, 1, pixmap_.height()));
        break;
    }
    }
}

} // namespace telmir
