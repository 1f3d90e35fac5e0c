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

    QLabel* cardAvatar() const { return cardAvatar_; }
    QLabel* cardName() const { return cardName_; }
    QLabel* cardMobile() const { return cardMobile_; }
    QLabel* cardNetInfo() const { return cardNetInfo_; }
    QLabel* cardTelephone() const { return cardTelephone_; }
    QWidget* content() const { return content_; }
    ClickLabel* tabPictures(int page) const { return tabPictures_[std::size_t(page)]; }
    QWidget* tabStrip() const { return tabStrip_; }

signals:
    void viewUserInfoClicked();
    // A pane came or went: the chat window's size limits may change.
    void panesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_ = nullptr;
    SkinImage* borderTop_ = nullptr;
    SkinImage* borderBottom_ = nullptr;
    QWidget* borderLeft_ = nullptr;
    QWidget* borderRight_ = nullptr;
    ClickLabel* viewUserInfoButton_ = nullptr;
    QWidget* tabStrip_ = nullptr;
    std::array<ClickLabel*, 4> tabPictures_ {};
    std::array<QLabel*, 4> tabLabels_ {};
    std::array<QWidget*, 4> pagePanels_ {};
    QLabel* cardAvatar_ = nullptr;
    QLabel* cardName_ = nullptr;
    QLabel* cardMobile_ = nullptr;
    QLabel* cardTelephone_ = nullptr;
    QLabel* cardNetInfo_ = nullptr;
    QScrollArea* transfersBox_ = nullptr;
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
