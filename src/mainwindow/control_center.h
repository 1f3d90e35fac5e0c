#pragma once
#include "widgets/click_label.h"
#include "mainwindow/contact_tree.h"
#include "widgets/eliding_label.h"
#include "mainwindow/recent_list.h"
#include "mainwindow/search_edit.h"
#include "widgets/skin_image.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QWidget>

namespace telmir {

// The signature editor: Enter accepts, Escape or leaving it cancels.
class SignatureEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void accepted(const QString& text);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The main window's content: the own-information strip, the search bar, the page buttons,
// the contact tree and recent list, and the bottom bar. It only lays out and reports the
// user's clicks; the commands behind them belong to the main window.
class ControlCenter : public QWidget {
    Q_OBJECT
public:
    static constexpr int InfoHeight = 61;
    static constexpr int SearchHeight = 30;
    static constexpr int PageHeaderHeight = 33;
    static constexpr int BottomBarHeight = 49;

    // The contact tree and the recent list show these.
    ControlCenter(telmir::ContactListModel& contacts, telmir::RecentContactsModel& recent, QWidget* parent = nullptr);

    void loadSkin();
    void showPage(int page);
    // Which page is in front: 0 contact tree, 1 recent list, 2 the empty sheet. Every contact
    // command reads it.
    int currentPage() const { return currentPage_; }

    // How a sweep for contacts goes, in the bottom bar: a text (empty hides it) and, while
    // the sweep runs, a busy bar.
    void showSweepStatus(const QString& text, bool busy);
    QString sweepStatusText() const;
    bool sweepBusy() const;

    // The own name-and-status text, signature and avatar.
    void showOwnInfo(const QString& nameAndStatus, const QString& signing, const QString& avatarFile);
    // Opens the signature editor with the text (empty or the current signature).
    void openSignatureEditor(const QString& text);
    void closeSignatureEditor();
    bool signatureEditorOpen() const { return signatureEdit_->isVisible(); }

    ClickLabel* avatar() const { return avatar_; }
    ClickLabel* nameAndStatus() const { return nameAndStatus_; }
    telmir::ElidingLabel* signature() const { return signature_; }
    ContactTree* contactTree() const { return contactTree_; }
    RecentList* recentList() const { return recentList_; }
    SearchEdit* searchEdit() const { return searchEdit_; }
    ClickLabel* searchButton() const { return searchButton_; }
    ClickLabel* findContactsButton() const { return findContactsButton_; }
    ClickLabel* mainMenuButton() const { return mainMenuButton_; }
    ClickLabel* contactsPageButton() const { return contactsPageButton_; }
    ClickLabel* recentPageButton() const { return recentPageButton_; }
    SkinImage* pageHeaderPicture() const { return pageHeaderPicture_; }
    QStackedWidget* pages() const { return pages_; }

signals:
    void signatureAccepted(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SkinImage* infoBackground_;
    SkinImage* avatarFrame_;
    ClickLabel* avatar_;
    ClickLabel* nameAndStatus_;
    telmir::ElidingLabel* signature_; // a long signature ends in an ellipsis
    SkinImage* signatureEditFrame_;
    SignatureEdit* signatureEdit_;
    QWidget* searchBar_;
    SkinImage* searchBarLeft_;
    SkinImage* searchBarMiddle_;
    SkinImage* searchBarRight_;
    SearchEdit* searchEdit_;
    ClickLabel* searchButton_;
    QWidget* pageHeader_;
    SkinImage* pageHeaderPicture_;
    ClickLabel* contactsPageButton_;
    ClickLabel* recentPageButton_;
    QStackedWidget* pages_;
    ContactTree* contactTree_;
    RecentList* recentList_;
    QWidget* emptyPage_;
    SkinImage* bottomBar_;
    SkinImage* mainMenuPicture_;
    ClickLabel* mainMenuButton_;
    ClickLabel* findContactsButton_;
    ClickLabel* ownSpaceButton_;
    void arrange();
    int currentPage_ = 0;
    QLabel* sweepStatus_ = nullptr;
    QProgressBar* sweepBusy_ = nullptr;
    void hoverPage(int hovered);
};

} // namespace telmir
