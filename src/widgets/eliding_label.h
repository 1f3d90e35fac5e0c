#pragma once
#include "widgets/click_label.h"

namespace telmir {

// A one-line click label whose text ends in an ellipsis when it does not fit, cut between
// whole glyphs; it shortens and lengthens again as the label is resized.
class ElidingLabel : public ClickLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    bool isElided() const { return elided_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString fullText_;
    bool elided_ = false;
};

} // namespace telmir
