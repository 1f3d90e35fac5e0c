#pragma once
#include "codec/own_address.h"
#include "widgets/skinned_frame.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace telmir {

class CoreEngine;
class PictureDownloader;

// "资料查看": what the contact store holds about one user, on two pages. A contact's fields
// are read-only; the own record's are editable and "确定" stores them (and tells the
// contacts). Every call opens a window of its own; closing it deletes it.
class UserInfoWindow : public SkinnedFrame {
    Q_OBJECT
public:
    static constexpr QSize ClientSize {484, 344};

    UserInfoWindow(CoreEngine& core, const QString& sign, QWidget* parent = nullptr);

    bool showsOwnInformation() const { return own_; }
    void showInfoPage(int page);
    int infoPage() const;
    // Reads the record into the fields; nothing when the sign is not in the store.
    void fillUserInfo();
    // "确定": stores the fields into the record; the window stays open.
    void saveUserInfo();
    ~UserInfoWindow() override;

private:
    void fetchAvatar(const QString& name);
    std::unique_ptr<PictureDownloader> avatarFetch_;
    CoreEngine& core_;
    QString sign_;
    bool own_ = false;
    QStackedWidget* pages_ = nullptr;
    QLabel* avatar_ = nullptr;
    QLineEdit* userId_ = nullptr;
    QLineEdit* nickName_ = nullptr;
    QLineEdit* sex_ = nullptr;
    QLineEdit* constellation_ = nullptr;
    QLineEdit* age_ = nullptr;
    QPlainTextEdit* signing_ = nullptr;
    QLineEdit* communication_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* qqMsn_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
};

// "关于": the program's version and the link to its web site.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    static QString versionText(); // "产品版本: " and the build's version
    // The own address and why it is the one: given, the default route's interface, ... or
    // loopback with the advice to give one.
    static QString ownAddressDescription(const OwnAddressChoice& choice);
    // Opens the web site with the desktop's handler; set by tests to watch it.
    std::function<void(const QUrl&)> openLink;
};

} // namespace telmir
