#pragma once
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>

class QScrollArea;
class QVBoxLayout;

namespace telmir {

class ClickLabel;
class SkinImage;

// The side work area at the right edge of a chat window: a contact card and, on tabbed
// pages, the panes of the file transfers, the audio/video session and the remote-assistance
// session with the contact. It widens and narrows the chat window as pages come and go, and
// it owns its panes: freeing a pane ends its session.
class WorkArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int InitialWidth = 166; // as the chat window places it at first
    static constexpr int BaseWidth = 160;    // with the card alone, after a session page closed
    static constexpr int TransfersWidth = 280;
    static constexpr int RemoteWidth = 300;
    static constexpr int MediaWidth = 350;
    static constexpr int SessionMinHeight = 510;
    static constexpr int CardHeight = 220;
    static constexpr int PanelLeft = 9;
    static constexpr int AvatarBox = 106;
    enum Page { pgContact = 0, pgTransfers = 1, pgMedia = 2, pgRemote = 3 };

    explicit WorkArea(QWidget* parent = nullptr);
    ~WorkArea() override;

    // The window that grows and shrinks with the work area.
    void bindChatWindow(QWidget* chatWindow);

    void showContactCard(const QString& name, const QString& mobile, const QString& avatarFile, const QString& net,
                         const QString& telephone);

    // session panes: the work area takes ownership.
    void addTransferPane(QWidget* pane);
    void setMediaPane(QWidget* pane);
    void setRemotePane(QWidget* pane);
    // The handle that identifies a transfer pane in the work area (0 for none).
    static quint64 paneHandle(const QWidget* pane);

    void showContactPage();
    void showTransfersPage();
    void showMediaPage();
    void showRemotePage();

    void removeTransferPane(quint64 handle);
    void removeMediaPane();
    void removeRemotePane();

    bool hasTransferPanes() const { return !transferPanes_.isEmpty(); }
    bool hasMediaPane() const { return mediaPane_ != nullptr; }
    bool hasRemotePane() const { return remotePane_ != nullptr; }
    int transferPaneCount() const { return int(transferPanes_.size()); }
    int savedHeight() const { return savedHeight_; }
    // The page in front.
    Page currentPage() const { return currentPage_; }
    bool tabVisible(Page page) const;

    QWidget* Panel_WorkArea = nullptr;
    SkinImage* Img_BorderTop = nullptr;
    SkinImage* Img_BorderDown = nullptr;
    QWidget* Img_BorderLeft = nullptr;
    QWidget* Img_BorderRight = nullptr;
    ClickLabel* Lab_Button_ViewUserInfo = nullptr;
    QWidget* Panel_TitleBox = nullptr;
    std::array<ClickLabel*, 4> Image_PageTitle {};
    std::array<QLabel*, 4> Lab_PageTitle {};
    std::array<QWidget*, 4> Panel_Page {};
    QLabel* Img_UserImage = nullptr;
    QLabel* Lab_UserName = nullptr;
    QLabel* Lab_MobileTelephone = nullptr;
    QLabel* Lab_Telephone = nullptr;
    QLabel* Lab_NetInfo = nullptr;
    QScrollArea* sbTransfersBox = nullptr;

signals:
    void viewUserInfoClicked();
    // A pane came or went: the chat window's size limits may change.
    void panesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildCard();
    void buildTabs();
    void showSessionPage(Page page, int width);
    void showOnlyPage(Page page);
    void arrangeTabs();
    void markActiveTab(Page page);
    void loadBorders(bool session);
    void changeWidth(int width); // the chat window follows by the same amount
    void backToCard();           // width 160, no tab bar
    void restoreSavedHeight();
    void closeTransfersPage();
    void arrangeCard();
    void arrangePanel(); // the resize rule

    QPointer<QWidget> chatWindow_;
    QVBoxLayout* transfersLayout_ = nullptr;
    QList<QWidget*> transferPanes_;
    QWidget* mediaPane_ = nullptr;
    QWidget* remotePane_ = nullptr;
    Page currentPage_ = pgContact;
    int savedHeight_ = 0;
};

} // namespace telmir
