/*
 * Maps skin picture names to files in Skins/BlueSky/ and displays them, either on a label or in
 * TSkinImage, which paints a single pixmap according to its fill mode. loadSkin calls loadFile,
 * which calls setPixmap, so a failed read leaves the pixmap and the stored name as they were. With
 * Natural fill, every accepted picture also resizes the widget.
 */
#include "skin_picture.h"

#include "codec/share.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

QString skinFolder()
{
    // A non-empty programFolder is used instead of the executable's folder.
    const QString program = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    return program + QStringLiteral("/Skins/BlueSky/");
}

QString skinFile(const QString& name) { return skinFolder() + name; }

QPixmap loadSkinPixmap(const QString& name)
{
    const QString path = skinFile(name);
    // A missing file yields a null pixmap and is never decoded.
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

TSkinImage::TSkinImage(QWidget* parent, TFill fill) : QWidget(parent), fill_(fill) {}

bool TSkinImage::loadSkin(const QString& name)
{
    if (!loadFile(skinFile(name)))
        return false;
    skinName_ = name;
    return true;
}

bool TSkinImage::loadFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    QPixmap pixmap(path);
    if (pixmap.isNull())
        return false;
    setPixmap(pixmap);
    return true;
}

void TSkinImage::setPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    // The resize happens on each new picture, so a smaller one shrinks the widget too.
    if (fill_ == TFill::Natural)
        fitToPicture();
    update();
}

void TSkinImage::clear()
{
    pixmap_ = QPixmap();
    skinName_.clear();
    update();
}

void TSkinImage::fitToPicture()
{
    if (!pixmap_.isNull())
        resize(pixmap_.size());
}

void TSkinImage::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull())
        return;
    QPainter painter(this);
    switch (fill_) {
    case TFill::Natural:
        painter.drawPixmap(0, 0, pixmap_);
        break;
    case TFill::Stretch:
        painter.drawPixmap(rect(), pixmap_);
        break;
    case TFill::Tile:
        painter.drawTiledPixmap(rect(), pixmap_);
        break;
    case TFill::ExtendRight: {
        painter.drawPixmap(0, 0, pixmap_);
        // For a 100-pixel picture in a 160-pixel widget, rest is 60, and column 99 is stretched
        // across x 100 to 159.
        const int rest = width() - pixmap_.width();
        if (rest > 0)
            painter.drawPixmap(QRect(pixmap_.width(), 0, rest, pixmap_.height()), pixmap_,
                               QRect(pixmap_.width() - 1, 0, 1, pixmap_.height()));
        break;
    }
    }
}
