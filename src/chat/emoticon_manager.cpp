/*
 * Provides the dialog for adding or editing one custom emoticon, and the manager window that
 * paints the custom part of the global emoticonList as an 8 x 4 grid of 70-pixel cells with
 * paging, hover hints and one selection. Each command builds a temporary EmoticonList over
 * emoticonList, the image store and the Custom folder, then saves the list and calls refresh.
 * refresh rebuilds the scaled pictures and re-clamps the page and the selection. Commands that
 * need the image service do nothing while services.images is unset.
 */
#include "emoticon_manager.h"

#include "codec/share.h"
#include "core/service_registry.h"
#include "store/emoticon_list.h"
#include "store/image_cache.h"
#include "store/program_settings.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace telmir {

namespace {
const QColor gridColor(210, 210, 210);
const QColor hoverColor(0, 128, 255); // 0xFF8000 as blue, green, red
const QColor selectColor(0, 128, 0);  // 0x008000
// Pictures are scaled to fit 60 x 60 inside the 70-pixel cells, which leaves room for the
// selection frame drawn 3 pixels inside each cell.
constexpr int PictureSize = 60;
// The grid is painted at this offset rather than laid out; the constructor's top margin pushes the
// widgets below it.
constexpr int GridLeft = 8, GridTop = 8;
const QString pictureFilter = QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.gif *.png)");

QString customFolder() { return ImageCache::shippedImagesFolder() + QStringLiteral("/Custom"); }
} // namespace

EmoticonDialog::EmoticonDialog(bool editing, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(editing ? QStringLiteral("修改表情") : QStringLiteral("添加表情"));
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    file_ = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("浏览"), this);
    // When editing, the file is fixed: browsing is disabled and the path is read-only, because
    // list.edit receives only the title and the shortcut.
    browse->setEnabled(!editing);
    file_->setReadOnly(editing);
    fileRow->addWidget(file_);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("指定图片:"), fileRow);
    shortcut_ = new QLineEdit(this);
    title_ = new QLineEdit(this);
    form->addRow(QStringLiteral("快捷方式:(可选)"), shortcut_);
    form->addRow(QStringLiteral("表情名称:(可选)"), title_);
    picture_ = new QLabel(this);
    // The preview shows only in editing mode, where setValues fills it.
    picture_->setVisible(editing);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 0, Qt::AlignCenter);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &EmoticonDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &EmoticonDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), settings.defaultOpenDir,
                                                            pictureFilter);
        if (!chosen.isEmpty())
            file_->setText(chosen);
    });
}

// All three values come back trimmed, so a field holding only spaces counts as empty.
QString EmoticonDialog::file() const { return file_->text().trimmed(); }
QString EmoticonDialog::shortcut() const { return shortcut_->text().trimmed(); }
QString EmoticonDialog::title() const { return title_->text().trimmed(); }

void EmoticonDialog::setValues(const QString& file, const QString& title, const QString& shortcut)
{
    file_->setText(file);
    title_->setText(title);
    shortcut_->setText(shortcut);
    // The preview is scaled to fit 64 x 64 while keeping its aspect ratio; a file that fails to
    // load gives an empty picture.
    picture_->setPixmap(QPixmap(file).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void EmoticonDialog::accept()
{
    // OK is ignored while the trimmed file field is empty, so the dialog stays open; Cancel still
    // rejects it.
    if (!file().isEmpty())
        QDialog::accept();
}

// ---- the manager ----

EmoticonManager::EmoticonManager(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("表情管理器"));
    setMouseTracking(true);
    const int gridWidth = managerGrid.columns * managerGrid.cellSize;
    const int gridHeight = managerGrid.rows * managerGrid.cellSize;
    auto* layout = new QVBoxLayout(this);
    // A top margin of 8 + 280 + 6 = 294 keeps the paging row below the painted grid, which covers
    // y from 8 to 288.
    layout->setContentsMargins(GridLeft, GridTop + gridHeight + 6, GridLeft, 8);
    auto* paging = new QHBoxLayout;
    hint_ = new QLabel(this);
    auto* previous = new QPushButton(QStringLiteral("上页"), this);
    pageLabel_ = new QLabel(this);
    auto* next = new QPushButton(QStringLiteral("下页"), this);
    paging->addWidget(hint_, 1);
    paging->addWidget(previous);
    paging->addWidget(pageLabel_);
    paging->addWidget(next);
    layout->addLayout(paging);
    auto* commands = new QHBoxLayout;
    // Creates a command button and appends it to the command row in call order.
    const auto button = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        commands->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("添加")), &QPushButton::clicked, this, &EmoticonManager::add);
    connect(button(QStringLiteral("批量添加")), &QPushButton::clicked, this, &EmoticonManager::addMany);
    connect(button(QStringLiteral("修改")), &QPushButton::clicked, this, &EmoticonManager::editSelected);
    connect(button(QStringLiteral("删除")), &QPushButton::clicked, this, &EmoticonManager::deleteSelected);
    button(QStringLiteral("前移")); // no action, as the tool has always had them
    button(QStringLiteral("后移"));
    layout->addLayout(commands);
    connect(previous, &QPushButton::clicked, this, [this] { setPage(page_ - 1); });
    connect(next, &QPushButton::clicked, this, [this] { setPage(page_ + 1); });
    // The width is fixed to the grid, 8 x 70 + 2 x 8 = 576 pixels; the height follows the layout.
    setFixedWidth(gridWidth + 2 * GridLeft);
    // refresh must come after pageLabel_ exists, because setPage writes to that label.
    refresh();
}

EmoticonManager* EmoticonManager::showManager()
{
    // A QPointer, so a manager that was deleted is made again on the next call; every call returns
    // to page 0.
    static QPointer<EmoticonManager> manager;
    if (!manager)
        manager = new EmoticonManager;
    manager->setPage(0);
    manager->show();
    manager->raise();
    manager->activateWindow();
    return manager;
}

void EmoticonManager::refresh()
{
    // Only entries after the built-in ones are managed; pictures_ gets one slot per custom entry,
    // left null when the picture is missing or no image service is set.
    const QStringList custom = emoticonList.mid(EmoticonList::BaseCount);
    pictures_.assign(std::size_t(custom.size()), QPixmap());
    for (qsizetype i = 0; i < custom.size(); ++i) {
        // The first 34 characters of a line are the picture name, the same way
        // EmoticonEntry::parse reads it.
        QPixmap picture(services.images ? images().pictureFile(custom.at(i).left(34)) : QString());
        if (!picture.isNull())
            pictures_[std::size_t(i)] = picture.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation);
    }
    // A selection past the end of a shorter list is dropped; setPage then re-clamps the page and
    // repaints.
    if (selected_ >= int(pictures_.size()))
        selected_ = -1;
    setPage(page_);
}

int EmoticonManager::pageCount() const { return managerGrid.pageCount(int(pictures_.size())); }

void EmoticonManager::setPage(int page)
{
    // pageCount is at least 1 under the (entries + perPage) / perPage rule, so the clamp range is
    // never empty; 32 custom entries give 2 pages, the second one empty.
    page_ = std::clamp(page, 0, pageCount() - 1);
    pageLabel_->setText(QStringLiteral("%1/%2").arg(page_ + 1).arg(pageCount()));
    update();
}

void EmoticonManager::select(int customIndex)
{
    // Any index out of range, including -1, clears the selection.
    selected_ = customIndex >= 0 && customIndex < int(pictures_.size()) ? customIndex : -1;
    update();
}

QRect EmoticonManager::cellRect(int column, int row) const
{
    return QRect(GridLeft + column * managerGrid.cellSize, GridTop + row * managerGrid.cellSize, managerGrid.cellSize,
                 managerGrid.cellSize);
}

void EmoticonManager::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int row = 0; row < managerGrid.rows; ++row)
        for (int column = 0; column < managerGrid.columns; ++column) {
            const QRect cell = cellRect(column, row);
            painter.fillRect(cell, Qt::white);
            // Cells beyond the list still get an index and can be hovered, but they show no
            // picture.
            const int index = managerGrid.cellIndex(column, row, page_);
            painter.setPen(index == hovered_ ? hoverColor : gridColor);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            if (index < int(pictures_.size()) && !pictures_[std::size_t(index)].isNull()) {
                const QPixmap& picture = pictures_[std::size_t(index)];
                // Centres the picture in the cell, shifted one pixel right and down.
                painter.drawPixmap(cell.center().x() - picture.width() / 2 + 1,
                                   cell.center().y() - picture.height() / 2 + 1, picture);
            }
            if (index == selected_) {
                painter.setPen(QPen(selectColor, 2));
                painter.drawRect(cell.adjusted(3, 3, -3, -3));
            }
        }
}

void EmoticonManager::mouseMoveEvent(QMouseEvent* event)
{
    int column = 0, row = 0;
    // The point is moved into grid coordinates first: a mouse at (150, 80) becomes (142, 72),
    // which is column 2, row 1, and index 2 + 8 x 1 = 10 on page 0.
    const int index = managerGrid.cellAt(event->position().toPoint() - QPoint(GridLeft, GridTop), column, row)
        ? managerGrid.cellIndex(column, row, page_)
        : -1;
    // The hint and the repaint change only when the hovered cell changes.
    if (index == hovered_)
        return;
    hovered_ = index;
    // The hint is the text after the 34-character name, shown only for cells holding an entry;
    // other cells clear it.
    hint_->setText(index >= 0 && index < int(pictures_.size())
                       ? emoticonList.value(EmoticonList::BaseCount + index).mid(34)
                       : QString());
    update();
}

void EmoticonManager::mousePressEvent(QMouseEvent* event)
{
    // A press selects the cell the last move hovered, even an empty one, which select turns into
    // no selection.
    if (event->button() == Qt::LeftButton && hovered_ >= 0)
        select(hovered_);
}

void EmoticonManager::leaveEvent(QEvent*)
{
    // Leaving the window clears the hover highlight and the hint.
    hovered_ = -1;
    hint_->clear();
    update();
}

void EmoticonManager::showEvent(QShowEvent* event)
{
    // Reloads before showing, so list changes made while the window was hidden appear.
    refresh();
    QWidget::showEvent(event);
}

void EmoticonManager::closeEvent(QCloseEvent* event)
{
    // Closing saves the list in addition to the save each command already makes.
    saveEmoticonList();
    QWidget::closeEvent(event);
}

void EmoticonManager::addFile(const QString& file, const QString& title, const QString& shortcut)
{
    // Without the image service, nothing is added and nothing is saved.
    if (!services.images)
        return;
    EmoticonList list(emoticonList, images(), customFolder());
    // Only TooLarge is reported to the user; the list is saved and redrawn whatever the result.
    if (list.add(file, title, shortcut) == EmoticonList::AddResult::TooLarge)
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("您加入的表情图片大小太大，您只能添加小于1MB的表情文件。"));
    saveEmoticonList();
    refresh();
}

void EmoticonManager::add()
{
    EmoticonDialog dialog(false, this);
    if (dialog.exec() == QDialog::Accepted)
        addFile(dialog.file(), dialog.title(), dialog.shortcut());
}

void EmoticonManager::addMany()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("选择图片"), settings.defaultOpenDir,
                                                            pictureFilter);
    if (files.isEmpty() || !services.images)
        return;
    // addAll's outcome is not reported here; the list is saved and redrawn afterwards.
    EmoticonList(emoticonList, images(), customFolder()).addAll(files);
    saveEmoticonList();
    refresh();
}

void EmoticonManager::editSelected()
{
    if (selected_ < 0 || !services.images)
        return;
    EmoticonList list(emoticonList, images(), customFolder());
    // The selected custom line is parsed into name, title and shortcut; the name maps to the
    // picture file the dialog shows.
    const EmoticonEntry entry = EmoticonEntry::parse(list.custom(selected_));
    EmoticonDialog dialog(true, this);
    dialog.setValues(images().pictureFile(entry.name), entry.title, entry.shortcut);
    if (dialog.exec() == QDialog::Accepted)
        list.edit(selected_, dialog.title(), dialog.shortcut());
    saveEmoticonList();
    refresh();
}

void EmoticonManager::deleteSelected()
{
    if (selected_ < 0 || !services.images)
        return;
    EmoticonList(emoticonList, images(), customFolder()).remove(selected_);
    // The selection is cleared because its index no longer names the removed entry.
    selected_ = -1;
    saveEmoticonList();
    refresh();
}

} // namespace telmir
