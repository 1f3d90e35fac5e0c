#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QKeySequenceEdit;

namespace telmir {

class CoreEngine;
class ContactRecord;

// "系统设置": the own profile and the user's settings on five pages. Applying a page puts
// its values into effect at once (the own record through the contact store, which tells the
// contacts); "确定(&Y)" also writes the settings files.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { MyInfo = 0, BaseSettings = 1, ReplyTo = 2, Sounds = 3, Validation = 4 };
    static constexpr int ReplyLimit = 50;

    SettingsDialog(CoreEngine& core, int page, QWidget* parent = nullptr);

    int currentPage() const;
    void showPage(int page);
    // Applies the page shown; the "应用(&A)" button.
    void applyPage();
    // The avatar from a picture file: copied once into the user's images folder under its
    // digest. A file that is not a picture empties the avatar.
    void chooseAvatarFile(const QString& file);
    QString avatarName() const { return avatarName_; }
    // "增加" of the automatic replies (or the quick replies): the text box's text as a new entry.
    void addReply(bool quick);
    void removeReply(bool quick);
    void changePassword();

    // Called after page 1 was applied, to register the hot keys again.
    std::function<void()> hotKeysChanged;
    // Plays a sound file (the "播放" button); set by the desktop, absent in tests.
    std::function<void(const QString& file)> playSound;

private:
    QWidget* buildMyInfoPage();
    QWidget* buildBaseSettingsPage();
    QWidget* buildReplyPage();
    QWidget* buildSoundPage();
    QWidget* buildValidationPage();
    void load();
    void loadOwnRecord(const ContactRecord& own);
    void applyMyInfo();
    void applyBaseSettings();
    void applyReplies();
    void applySounds();
    void applyValidation();
    void confirm();
    void changed();
    void watch(QWidget* control);
    void enableAutoStatus();
    void enableAutoReply();
    void enableSounds();
    void showSoundType(int type);
    QString* soundSetting(int type) const;
    void showAvatar(const QString& file);

    CoreEngine& core_;
    QListWidget* pageList_ = nullptr;
    QLabel* pageTitle_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    bool loading_ = false;

    // page 0
    QLineEdit* userId_ = nullptr;
    QLineEdit* nickName_ = nullptr;
    QPlainTextEdit* signing_ = nullptr;
    QComboBox* sex_ = nullptr;
    QComboBox* constellation_ = nullptr;
    QLineEdit* age_ = nullptr;
    QLineEdit* communication_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* qqMsn_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* memo_ = nullptr;
    QLabel* avatar_ = nullptr;
    QString avatarName_;
    // page 1
    QCheckBox* useImageChar_ = nullptr;
    QCheckBox* startMini_ = nullptr;
    QCheckBox* closeToTray_ = nullptr;
    QCheckBox* bootWithSystem_ = nullptr;
    QCheckBox* autoPopChat_ = nullptr;
    QCheckBox* autoDockHide_ = nullptr;
    QCheckBox* autoContinueTransfer_ = nullptr;
    QKeySequenceEdit* systemKey_ = nullptr;
    QKeySequenceEdit* bossKey_ = nullptr;
    QKeySequenceEdit* remoteStopKey_ = nullptr;
    // page 2
    QCheckBox* autoChangeState_ = nullptr;
    QSpinBox* autoChangeMinutes_ = nullptr;
    QComboBox* autoChangeTarget_ = nullptr;
    QCheckBox* autoReplyOn_ = nullptr;
    QLineEdit* autoReplyText_ = nullptr;
    QComboBox* autoReplies_ = nullptr;
    QPushButton* addAutoReply_ = nullptr;
    QPushButton* removeAutoReply_ = nullptr;
    QLineEdit* quickReplyText_ = nullptr;
    QComboBox* quickReplies_ = nullptr;
    // page 3
    QCheckBox* soundOn_ = nullptr;
    QListWidget* soundTypes_ = nullptr;
    QLineEdit* soundPath_ = nullptr;
    QPushButton* chooseSound_ = nullptr;
    QPushButton* playButton_ = nullptr;
    // page 4
    QRadioButton* policies_[3] = {};
    QLineEdit* oldPassword_ = nullptr;
    QLineEdit* newPassword_ = nullptr;
    QLineEdit* confirmPassword_ = nullptr;
};

// The stored hot-key value (Windows key code + 16384 for Ctrl + 32768 for Alt) of a key
// sequence's first combination, and back; 0 / empty for keys the table cannot hold.
int hotKeyValueOf(const QKeySequence& keys);
QKeySequence keySequenceOf(int value);

} // namespace telmir
