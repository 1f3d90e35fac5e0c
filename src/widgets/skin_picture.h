#pragma once
#include <QPixmap>
#include <QString>
#include <QWidget>

// The folder of the skin pictures: Skins/BlueSky/ beside the executable.
QString SkinFolder();
QString SkinFile(const QString& name);
// The picture, or a null pixmap when the file is missing or no picture.
QPixmap LoadSkinPixmap(const QString& name);

class QLabel;
// Shows a skin picture on a label; false (picture unchanged) when it cannot be read.
bool SetLabelSkin(QLabel* label, const QString& name);

// A picture control of a skinned window. Loading a file that is missing or unreadable keeps
// the picture it had, so a partial skin degrades to the previous look instead of holes.
class TSkinImage : public QWidget {
    Q_OBJECT
public:
    enum class TFill {
        Natural,     // at the top left, the widget sized to the picture
        Stretch,     // scaled to the widget
        Tile,        // repeated over the widget
        ExtendRight, // at the top left, its last column repeated to the widget's right edge
    };

    explicit TSkinImage(QWidget* parent = nullptr, TFill fill = TFill::Natural);

    // Loads a skin picture by name; false (picture unchanged) when it cannot be read.
    bool LoadSkin(const QString& name);
    // Loads any picture file; false (picture unchanged) when it cannot be read.
    bool LoadFile(const QString& path);
    void SetPixmap(const QPixmap& pixmap);
    void Clear();
    const QPixmap& Pixmap() const { return pixmap_; }
    // The name passed to the last successful LoadSkin.
    const QString& SkinName() const { return skinName_; }
    // Natural fill: the widget takes the picture's size.
    void FitToPicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap_;
    QString skinName_;
    TFill fill_;
};
