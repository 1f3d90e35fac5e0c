#pragma once
#include "chat/emoticon_grid.h"

#include <QDialog>
#include <QPixmap>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace telmir {

// "添加表情" / "修改表情": the picture file, the shortcut and the name. "确定" needs a file.
class EmoticonDialog : public QDialog {
    Q_OBJECT
public:
    // Editing shows the entry's picture and does not let the file change.
    EmoticonDialog(bool editing, QWidget* parent = nullptr);

    QString file() const;
    QString shortcut() const;
    QString title() const;
    void setValues(const QString& file, const QString& title, const QString& shortcut);

    void accept() override;

private:
    QLineEdit* file_;
    QLineEdit* shortcut_;
    QLineEdit* title_;
    QLabel* picture_;
};

// "表情管理器": the user's own emoticons, 32 a page; add, bulk add, edit, delete. The list is
// saved to basepic.txt when the manager closes.
class EmoticonManager : public QWidget {
    Q_OBJECT
public:
    explicit EmoticonManager(QWidget* parent = nullptr);

    // The one manager of the program, made on first use, shown on its first page.
    static EmoticonManager* showManager();

    void refresh();
    int page() const { return page_; }
    int pageCount() const;
    void setPage(int page);
    int selected() const { return selected_; }
    void select(int customIndex);
    void editSelected();
    void deleteSelected();
    // One file with its name and shortcut, as the dialog gives them; messages as the user sees them.
    void addFile(const QString& file, const QString& title, const QString& shortcut);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void add();
    void addMany();
    QRect cellRect(int column, int row) const;

    std::vector<QPixmap> pictures_; // per custom entry
    int page_ = 0;
    int hovered_ = -1;
    int selected_ = -1;
    QLabel* pageLabel_;
    QLabel* hint_;
};

} // namespace telmir
