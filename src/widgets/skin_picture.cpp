#include "skin_picture.h"

#include "codec/share.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

QString SkinFolder()
{
    const QString program = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
    return program + QStringLiteral("/Skins/BlueSky/");
}

QString SkinFile(const QString& name) { return SkinFolder() + name; }

QPixmap LoadSkinPixmap(const QString& name)
{
    const QString path = SkinFile(name);
    if (!QFileInfo::exists(path))
        return {};
    return QPixmap(path);
}

bool SetLabelSkin(QLabel* label, const QString& name)
{
    const QPixmap pixmap = LoadSkinPixmap(name);
    if (pixmap.isNull())
        return false;
    label->setPixmap(pixmap);
    return true;
}

TSkinImage::TSkinImage(QWidget* parent, TFill fill) : QWidget(parent), fill_(fill) {}

bool TSkinImage::LoadSkin(const QString& name)
{
    if (!LoadFile(SkinFile(name)))
        return false;
    skinName_ = name;
    return true;
}

bool TSkinImage::LoadFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    QPixmap pixmap(path);
    if (pixmap.isNull())
        return false;
    SetPixmap(pixmap);
    return true;
}

void TSkinImage::SetPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    if (fill_ == TFill::Natural)
        FitToPicture();
    update();
}

void TSkinImage::Clear()
{
    pixmap_ = QPixmap();
    skinName_.clear();
    update();
}

void TSkinImage::FitToPicture()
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
        const int rest = width() - pixmap_.width();
        if (rest > 0)
            painter.drawPixmap(QRect(pixmap_.width(), 0, rest, pixmap_.height()), pixmap_,
                               QRect(pixmap_.width() - 1, 0, 1, pixmap_.height()));
        break;
    }
    }
}
