#pragma once
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace telmir {

// The chat window's information bar: one of five icons and a short text, hidden again after
// five ticks of a one-second timer when the caller asks for it.
class InfoArea : public QWidget {
    Q_OBJECT
public:
    enum InfoIcon { iiInformation = 0, iiSuccess = 1, iiWarning = 2, iiError = 3, iiQuestion = 4 };
    static constexpr int HideTicks = 5;

    explicit InfoArea(QWidget* parent = nullptr);

    void showInfo(const QString& text, int icon, bool autoHide);
    void hideInfo();
    QString text() const { return infoText_->text(); }
    int icon() const { return icon_; }
    bool autoHiding() const { return hideTimer_->isActive(); }

    // One tick of the hiding countdown (driven directly by tests).
    void countDownHide();

private:
    QTimer* hideTimer_ = nullptr;
    QLabel* infoIcon_ = nullptr;
    QLabel* infoText_ = nullptr;
    int icon_ = -1;
    int ticksLeft_ = 0;
};

} // namespace telmir
