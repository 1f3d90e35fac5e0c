#pragma once
#include "widgets/skinned_frame.h"

namespace telmir {

// The remote viewer's frame: the skinned frame with the viewer's own title pictures (a
// full-screen button beside minimise, maximise and close, and the colour indicator) and a
// full-screen mode with a bar of colour buttons at the top centre.
class RemoteViewerFrame : public SkinnedFrame {
    Q_OBJECT
public:
    static constexpr int TitleButtonsWidth = 144;
    static constexpr QSize IndicatorSize {128, 27};
    static constexpr QSize FullScreenBarSize {217, 25};

    explicit RemoteViewerFrame(QWidget* parent = nullptr);

    bool inFullScreen() const { return fullScreen_; }
    void enterFullScreen();
    void leaveFullScreen();
    // The colour level the title bar shows (1 at the start).
    int shownLevel() const { return shownLevel_; }
    ClickLabel* fullScreenButton() const { return fullScreenButton_; }
    ClickLabel* titleColourLabel(int level) const { return titleColours_[level]; }
    ClickLabel* fullScreenColourButton(int level) const { return fullScreenColours_[level]; }
    ClickLabel* fullScreenExitButton() const { return exitButton_; }
    QString titleButtonsPicture() const { return titleRight_->skinName(); }
    QString indicatorPicture() const { return indicator_->skinName(); }

signals:
    // A colour button of the full-screen bar was clicked (levels 1 to 3; 0 is never asked for).
    void colourChosen(int level);

protected:
    void showLevel(int level);
    void setFullScreenAllowed(bool allowed);
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTitle();
    void buildFullScreenBar();
    void loadViewerSkin();
    void setTitleButtons(const QString& name);

    ClickLabel* fullScreenButton_ = nullptr;
    SkinImage* indicator_ = nullptr;
    ClickLabel* titleColours_[4] = {};
    QWidget* fullScreenBar_ = nullptr;
    SkinImage* barColours_ = nullptr;
    SkinImage* barExit_ = nullptr;
    ClickLabel* fullScreenColours_[4] = {};
    ClickLabel* exitButton_ = nullptr;
    int shownLevel_ = 1;
    bool fullScreen_ = false;
    bool wasMaximized_ = false;
    QRect savedGeometry_;
    QSize savedLargest_;
};

} // namespace telmir
