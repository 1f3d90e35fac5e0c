#pragma once
#include "chat/emoticon_grid.h"

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace telmir {

// The emoticon picker of the chat windows' "表情" button: 96 emoticons a page, a frame
// around the one under the mouse with its preview and text, paging. A click posts the
// emoticon's picture name to the chat it was opened for, and the picker closes; so does
// losing the focus.
class EmoticonPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int GridLeft = 1;
    static constexpr int GridTop = 1;
    static constexpr int PictureSize = 20;
    static constexpr int PreviewSize = 90;

    explicit EmoticonPicker(QWidget* parent = nullptr);

    // Shows the picker at the mouse for the chat with `sign`.
    void showPicker(const QString& sign, QPoint mouse);
    // Rebuilds from the emoticon list when its size changed, back on the first page.
    void refresh();

    int page() const { return page_; }
    int pageCount() const { return pickerGrid.pageCount(int(entries_.size())); }
    void setPage(int page);
    QString pageText() const;
    int hoveredIndex() const { return hovered_; }
    bool previewShown() const;
    QString hint() const;
    // Where the picture name of a click goes; by default the chat window's event.
    std::function<void(const QString& sign, const QString& name)> onChosen;

signals:
    void managerRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hover(int index, int column);
    QRect cellRect(int column, int row) const;

    QString sign_;
    QStringList entries_;
    std::vector<QPixmap> pictures_; // per entry, scaled into 20 x 20; null when unknown
    int builtCount_ = -1;
    int page_ = 0;
    int hovered_ = -1;
    QLabel* preview_;
    QLabel* hint_;
    QLabel* pageLabel_;
    QPushButton* previous_;
    QPushButton* next_;
};

} // namespace telmir
