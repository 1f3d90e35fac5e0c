#pragma once
#include "widgets/click_label.h"
#include "mainwindow/contact_tree.h"
#include "widgets/eliding_label.h"
#include "mainwindow/recent_list.h"
#include "mainwindow/search_edit.h"
#include "widgets/skin_picture.h"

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
    bool signatureEditorOpen() const { return Ed_Key->isVisible(); }

    SkinImage* Image_InfoCenter;
    SkinImage* Image_UserImgBorder;
    ClickLabel* Image_UserImg;
    ClickLabel* Lab_UserNickNameAndState;
    telmir::ElidingLabel* Lab_Idiograph; // a long signature ends in an ellipsis
    SkinImage* Image_EditBorder;
    SignatureEdit* Ed_Key;
    QWidget* Panel_Search;
    SkinImage* Image_Search0;
    SkinImage* Image_Search1;
    SkinImage* Image_Search2;
    SearchEdit* Ed_SearchKey;
    ClickLabel* Lab_Search;
    QWidget* Panel_PageHearder;
    SkinImage* Image_Page;
    ClickLabel* Lab_Page1Button;
    ClickLabel* Lab_Page2Button;
    QStackedWidget* Page_Control;
    ContactTree* Ts_UserList;
    RecentList* Ts_NewlyUserList;
    QWidget* Ts_MySafeSpace;
    SkinImage* Image_ControlBkg;
    SkinImage* Image_MainMenu;
    ClickLabel* Lab_MainMenu;
    ClickLabel* Image_Search;
    ClickLabel* Image_MySpace;

signals:
    void signatureAccepted(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    int currentPage_ = 0;
    QLabel* sweepStatus_ = nullptr;
    QProgressBar* sweepBusy_ = nullptr;
    void hoverPage(int hovered);
};

} // namespace telmir
