#pragma once
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

namespace telmir {

// The folder of the skin pictures: Skins/BlueSky/ beside the executable.
QString skinFolder();
QString skinFile(const QString& name);
// The picture, or a null pixmap when the file is missing or no picture.
QPixmap loadSkinPixmap(const QString& name);

// Shows a skin picture on a label; false (picture unchanged) when it cannot be read.
bool setLabelSkin(QLabel* label, const QString& name);

// A picture control of a skinned window. Loading a file that is missing or unreadable keeps
// the picture it had, so a partial skin degrades to the previous look instead of holes.
class SkinImage : public QWidget {
    Q_OBJECT
public:
    enum class Fill {
        Natural,     // at the top left, the widget sized to the picture
        Stretch,     // scaled to the widget
        Tile,        // repeated over the widget
        ExtendRight, // at the top left, its last column repeated to the widget's right edge
    };

    explicit SkinImage(QWidget* parent = nullptr, Fill fill = Fill::Natural);

    // Loads a skin picture by name; false (picture unchanged) when it cannot be read.
    bool loadSkin(const QString& name);
    // Loads any picture file; false (picture unchanged) when it cannot be read.
    bool loadFile(const QString& path);
    void setPixmap(const QPixmap& pixmap);
    void clear();
    const QPixmap& pixmap() const { return pixmap_; }
    // The name passed to the last successful loadSkin.
    const QString& skinName() const { return skinName_; }
    // Natural fill: the widget takes the picture's size.
    void fitToPicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap_;
    QString skinName_;
    Fill fill_;
};

} // namespace telmir
