#pragma once
#include "chat/capture_selection.h"

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;

namespace telmir {

// "快速截屏": a full-screen window over a frozen picture of the screen. The user drags a
// rectangle; a double click saves it as "{digest}.jpg" (JPEG, quality 85) in the images
// folder, puts it on the clipboard and ends the window with that file; the right button or
// Escape removes the rectangle, or ends the window without a result when there is none.
class ScreenCaptureWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int JpegQuality = 85;

    // `snapshot`: the screen as it is now; `imagesFolder`: where the picture is saved.
    ScreenCaptureWindow(const QImage& snapshot, const QString& imagesFolder, QWidget* parent = nullptr);

    // Freezes the primary screen, lets the user choose, returns the saved file or nothing.
    static QString captureScreen(const QString& imagesFolder, QWidget* parent = nullptr);
    // Saves a part of a picture as the tool does; returns the file.
    static QString saveCapture(const QImage& part, const QString& imagesFolder);

    const QString& savedFile() const { return savedFile_; }
    const CaptureSelection& selection() const { return selection_; }
    QString sizeLabelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cancel();

    QImage snapshot_;
    QString imagesFolder_;
    CaptureSelection selection_;
    QLabel* sizeLabel_;
    QString savedFile_;
};

} // namespace telmir
