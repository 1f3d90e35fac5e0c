#pragma once
#include <QLabel>
#include <QTimer>
#include <QWidget>

// The chat window's information bar: one of five icons and a short text, hidden again after
// five ticks of a one-second timer when the caller asks for it.
class TInfoArea : public QWidget {
    Q_OBJECT
public:
    enum TInfoIcon { iiInformation = 0, iiSuccess = 1, iiWarning = 2, iiError = 3, iiQuestion = 4 };
    static constexpr int HideTicks = 5;

    explicit TInfoArea(QWidget* parent = nullptr);

    void ShowInfo(const QString& text, int icon, bool autoHide);
    void HideInfo();
    QString Text() const { return Lab_SmallInfo->text(); }
    int Icon() const { return icon_; }
    bool AutoHiding() const { return HideInfoTimer->isActive(); }

    QLabel* Image_InfoIco = nullptr;
    QLabel* Lab_SmallInfo = nullptr;
    QTimer* HideInfoTimer = nullptr;

    // One tick of HideInfoTimer (driven directly by tests).
    void HideInfoTimerTimer();

private:
    int icon_ = -1;
    int ticksLeft_ = 0;
};
