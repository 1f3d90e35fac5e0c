#pragma once
#include <QLineEdit>

namespace telmir {

// The search box: shows "输入关键字搜索" in grey while it is not in use. Focusing clears the
// placeholder and turns the text black; leaving turns it grey and puts the placeholder back
// when only blanks are left.
class SearchEdit : public QLineEdit {
    Q_OBJECT
public:
    static inline const QString placeholder = QStringLiteral("输入关键字搜索");

    explicit SearchEdit(QWidget* parent = nullptr);

    // The text to search for: empty while the placeholder shows.
    QString searchKey() const;
    bool showsPlaceholder() const { return showsPlaceholder_; }
    // Back to the placeholder, as after a click into the contact tree.
    void resetToPlaceholder();
    QColor textColor() const;

signals:
    // Enter, or the box became empty while being edited.
    void searchRequested();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setTextColor(const QColor& color);
    bool showsPlaceholder_ = false;
};

} // namespace telmir
