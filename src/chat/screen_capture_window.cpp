/*
 * Runs the full-screen capture: captureScreen grabs the primary screen and shows a modal window
 * over that frozen image, mouse events feed a CaptureSelection that holds the rectangle, and a
 * double click copies the chosen part to the clipboard and saves it through saveCapture. The saved
 * path is kept in savedFile_, which captureScreen returns once exec ends. Cancelling with no
 * rectangle rejects the window and leaves that path empty.
 */
#include "screen_capture_window.h"

#include "codec/md5.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace telmir {

ScreenCaptureWindow::ScreenCaptureWindow(const QImage& snapshot, const QString& imagesFolder, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), snapshot_(snapshot),
      imagesFolder_(imagesFolder), selection_(snapshot.size())
{
    setModal(true);
    setCursor(Qt::CrossCursor);
    setToolTip(QStringLiteral("双击截取,右键取消"));
    // With mouse tracking on, move events arrive even when no button is held, so mouseMoveEvent
    // relies on selection_.move to say whether anything changed.
    setMouseTracking(true);
    resize(snapshot_.size());
    // The size label stays hidden until the first move that selection_ reports as a change.
    sizeLabel_ = new QLabel(this);
    sizeLabel_->setStyleSheet(QStringLiteral("background: #ffffe1; color: black; border: 1px solid black;"));
    sizeLabel_->setMinimumWidth(100);
    sizeLabel_->hide();
}

QString ScreenCaptureWindow::captureScreen(const QString& imagesFolder, QWidget* parent)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QString();
    const QImage snapshot = screen->grabWindow(0).toImage();
    if (snapshot.isNull())
        return QString();
    ScreenCaptureWindow window(snapshot, imagesFolder, parent);
    window.setGeometry(screen->geometry());
    window.showFullScreen();
    window.exec();
    // This is empty when the user cancelled or saving failed, because savedFile_ is set only by a
    // successful double click.
    return window.savedFile();
}

QString ScreenCaptureWindow::saveCapture(const QImage& part, const QString& imagesFolder)
{
    // The JPEG is encoded into memory first so that the file can be named after a digest of its
    // bytes. An identical capture therefore gets the same name and overwrites the earlier file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!part.save(&buffer, "JPG", JpegQuality))
        return QString();
    QDir().mkpath(imagesFolder);
    const QString file = QDir(imagesFolder).filePath(u'{' + streamDigestHex(bytes) + QStringLiteral("}.jpg"));
    QFile out(file);
    // A failure to encode, to open the file or to write every byte returns an empty string instead
    // of a path.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return file;
}

QString ScreenCaptureWindow::sizeLabelText() const { return sizeLabel_->isVisible() ? sizeLabel_->text() : QString(); }

void ScreenCaptureWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, snapshot_);
    if (!selection_.shown())
        return;
    // An inverting outline, as the tool always drew it, visible on any picture.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selection_.rectangle());
}

void ScreenCaptureWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        selection_.press(event->position().toPoint());
        update();
    }
}

void ScreenCaptureWindow::mouseMoveEvent(QMouseEvent* event)
{
    // When move returns false, the label and the painted rectangle stay as they are.
    if (!selection_.move(event->position().toPoint()))
        return;
    sizeLabel_->setText(selection_.sizeText());
    sizeLabel_->adjustSize();
    sizeLabel_->move(selection_.labelPosition());
    sizeLabel_->show();
    update();
}

void ScreenCaptureWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        selection_.release();
    else if (event->button() == Qt::RightButton)
        cancel();
}

void ScreenCaptureWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        cancel();
    else
        QDialog::keyPressEvent(event);
}

void ScreenCaptureWindow::cancel()
{
    // Close means no rectangle was left to remove, so reject ends exec in captureScreen with no
    // saved file. Otherwise only the rectangle is dropped and the window stays open.
    if (selection_.cancel() == CaptureSelection::Cancel::Close) {
        reject();
        return;
    }
    sizeLabel_->hide();
    update();
}

void ScreenCaptureWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto area = selection_.doubleClick();
    if (!area)
        return;
    sizeLabel_->hide();
    const QImage part = snapshot_.copy(*area);
    // The clipboard gets the image before saving, so it holds the capture even when saving fails.
    // In that case the window stays open and savedFile_ is empty.
    QGuiApplication::clipboard()->setImage(part);
    savedFile_ = saveCapture(part, imagesFolder_);
    if (savedFile_.isEmpty())
        return;
    accept();
}

} // namespace telmir
