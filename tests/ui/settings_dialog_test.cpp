// The settings dialog on a running engine: pages, applying each page into the settings and
// the own record, the avatar copy, the reply lists, and the hot-key values.
#include "codec/share.h"
#include "core/core_engine.h"
#include "mainwindow/message_box_hooks.h"
#include "mainwindow/settings_dialog.h"
#include "running_engine.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/user_settings.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// Adds a widget lookup by object name to the running-engine fixture.
class SettingsDialogTest : public RunningEngine {
protected:
    template <typename T> static T* child(SettingsDialog& dialog, const char* name)
    {
        // A missing name is reported with the name in the failure, and the null pointer is still
        // returned.
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

} // namespace

TEST_F(SettingsDialogTest, OpensOnThePageAskedForAndApplyFollowsChanges)
{
    SettingsDialog dialog(core, SettingsDialog::ReplyTo);
    // The page list and the page title both show the page the dialog was opened on.
    EXPECT_EQ(child<QListWidget>(dialog, "pageList")->currentItem()->text(), "状态转换和回复");
    EXPECT_EQ(child<QLabel>(dialog, "pageTitle")->text(), "状态转换和回复");
    auto* apply = child<QPushButton>(dialog, "applyButton");
    // Apply stays disabled until a control on the page changes.
    EXPECT_FALSE(apply->isEnabled());
    child<QCheckBox>(dialog, "autoChangeState")->click();
    EXPECT_TRUE(apply->isEnabled());
    child<QListWidget>(dialog, "pageList")->setCurrentRow(0); // choosing a page disables it again
    // Row 0 of the page list is the MyInfo page.
    EXPECT_EQ(dialog.currentPage(), SettingsDialog::MyInfo);
    EXPECT_FALSE(apply->isEnabled());
}

TEST_F(SettingsDialogTest, ProfileIsStoredOnConfirmAndAnEmptyNicknameStoresNothing)
{
    const QString before = own().nickName();
    {
        SettingsDialog dialog(core, SettingsDialog::MyInfo);
        EXPECT_EQ(child<QLineEdit>(dialog, "userId")->text(), userFolderName);
        EXPECT_TRUE(child<QLineEdit>(dialog, "userId")->isReadOnly());
        // Clearing the nickname makes the whole page refuse to apply: the email typed on the next
        // line is not stored either.
        child<QLineEdit>(dialog, "nickName")->clear();
        child<QLineEdit>(dialog, "email")->setText("x@y.z");
        dialog.applyPage();
        EXPECT_EQ(own().nickName(), before);
        EXPECT_TRUE(own().email().isEmpty());
    }
    // A fixed old stamp makes the newer one written on confirm measurable.
    core.users().modify(ownSign,
                        [](ContactRecord& record) { record.setLastDt(QDateTime(QDate(2020, 1, 1), QTime(0, 0))); });
    const double stampBefore = own().lastDtDays();
    SettingsDialog dialog(core, SettingsDialog::MyInfo);
    child<QLineEdit>(dialog, "nickName")->setText("小李");
    // setText does not emit textEdited, which Qt sends only for user edits, so the signal is
    // emitted by hand as typing would.
    emit child<QLineEdit>(dialog, "nickName")->textEdited("小李");
    // Index 2 of the sex box is stored as "女".
    child<QComboBox>(dialog, "sex")->setCurrentIndex(2);
    child<QComboBox>(dialog, "constellation")->setCurrentText("天秤座");
    // OK applies the current page and accepts the dialog.
    child<QPushButton>(dialog, "okButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(own().nickName(), "小李");
    EXPECT_EQ(own().sex(), "女");
    EXPECT_EQ(own().constellation(), "天秤座");
    // A newer time makes contacts that were offline ask for the new profile when they meet us.
    EXPECT_GT(own().lastDtDays(), stampBefore);
}

TEST_F(SettingsDialogTest, AvatarIsCopiedOnceUnderItsDigestAndANonPictureEmptiesIt)
{
    QTemporaryDir outside;
    const QString picture = outside.path() + "/face.png";
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // Given a picture extension but plain text contents.
    const QString junk = outside.path() + "/face.jpg";
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }

    SettingsDialog dialog(core, SettingsDialog::MyInfo);
    // Copies the picture into the user images folder under a name of fixed length.
    dialog.chooseAvatarFile(picture);
    const QString name = dialog.avatarName();
    ASSERT_EQ(name.size(), ImageCache::NameLength);
    // Choosing the same picture again gives the same name and adds no second copy.
    dialog.chooseAvatarFile(picture);
    EXPECT_EQ(dialog.avatarName(), name);
    const QStringList copies = QDir(userImagesFolder()).entryList(QDir::Files);
    // The copy keeps the source extension, png here.
    EXPECT_EQ(copies, QStringList {name + ".png"});
    dialog.applyPage();
    EXPECT_EQ(own().pictureId(), name);
    EXPECT_EQ(QFileInfo(core.images().avatarFile(name)).fileName(), name + ".png");

    // A file that is not a picture clears the chosen name and adds no file.
    dialog.chooseAvatarFile(junk);
    EXPECT_TRUE(dialog.avatarName().isEmpty());
    EXPECT_EQ(QDir(userImagesFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(SettingsDialogTest, ReplyPageReplacesTheListsAndChoosesTheReply)
{
    struct Case {
        const char* name;
        bool checked;
        QString box; // the reply text box when applying
        QString expected;
    };
    const Case cases[] = {
        {"checked with text", true, "在开会", "在开会"},
        {"checked, empty box: first entry", true, "", "第一条"},
        {"unchecked: none", false, "在开会", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are reset before each case because applying the page replaces them.
        autoReplyList = QStringList {"第一条", "第二条"};
        quickReplyList = QStringList {"好的"};
        // Makes the reply combo open on the second entry.
        settings.revertmsg = "第二条";
        SettingsDialog dialog(core, SettingsDialog::ReplyTo);
        auto* replies = child<QComboBox>(dialog, "autoReplyList");
        auto* text = child<QLineEdit>(dialog, "autoReply");
        EXPECT_EQ(replies->currentText(), "第二条"); // positioned on the current reply
        EXPECT_TRUE(child<QCheckBox>(dialog, "autoReplyOn")->isChecked());
        child<QCheckBox>(dialog, "autoReplyOn")->setChecked(c.checked);
        // The reply text box is enabled only while automatic reply is checked.
        EXPECT_EQ(text->isEnabled(), c.checked);
        text->setText(c.box);
        dialog.applyPage();
        // A non-empty box wins. An empty box falls back to the first list entry, and an unchecked
        // box gives an empty reply.
        EXPECT_EQ(settings.revertmsg, c.expected);
        // Neither list changes when no entry was added or removed.
        EXPECT_EQ(autoReplyList, (QStringList {"第一条", "第二条"}));
        EXPECT_EQ(quickReplyList, QStringList {"好的"});
    }

    // Adding and removing entries; the 50-character limit; an empty entry is refused.
    settings.revertmsg = "第一条";
    SettingsDialog dialog(core, SettingsDialog::ReplyTo);
    auto* quickText = child<QLineEdit>(dialog, "quickReply");
    EXPECT_EQ(quickText->maxLength(), 50);
    // QLineEdit truncates setText to maxLength, so only 50 of the 60 characters are kept and
    // added.
    quickText->setText(QString(60, u'字'));
    dialog.addReply(true);
    quickText->clear();
    // The empty box is refused through the error hook, recorded as caption|text.
    dialog.addReply(true);
    EXPECT_EQ(errors, QStringList {"错误|请输入留言信息，留言信息不能为空。"});
    // Index 0 of the quick list is "好的", so removing it leaves only the 50-character entry.
    child<QComboBox>(dialog, "quickReplyList")->setCurrentIndex(0);
    dialog.removeReply(true);
    // Index 1 of the automatic list is "第二条", which leaves only "第一条".
    child<QComboBox>(dialog, "autoReplyList")->setCurrentIndex(1);
    dialog.removeReply(false);
    dialog.applyPage();
    EXPECT_EQ(quickReplyList, QStringList {QString(50, u'字')});
    EXPECT_EQ(autoReplyList, QStringList {"第一条"});
    // The current reply is still in the list, so it stays unchanged.
    EXPECT_EQ(settings.revertmsg, "第一条");
}

TEST_F(SettingsDialogTest, OtherPagesApplyOnlyWhatTheyShow)
{
    settings.clientMsgWave = "a.wav";
    settings.systemMsgWave = "b.wav";
    SettingsDialog dialog(core, SettingsDialog::Sounds);
    auto* path = child<QLineEdit>(dialog, "soundPath");
    EXPECT_FALSE(path->isEnabled()); // sounds off
    EXPECT_EQ(path->text(), "a.wav");
    child<QCheckBox>(dialog, "soundOn")->setChecked(true);
    // Row 1 switches the path box to the system-message sound.
    child<QListWidget>(dialog, "soundTypes")->setCurrentRow(1);
    EXPECT_EQ(path->text(), "b.wav");
    path->setText("c.wav");
    dialog.applyPage();
    EXPECT_TRUE(settings.allowPlaywave);
    // Only the sound shown in the box is changed; the client sound keeps its value.
    EXPECT_EQ(settings.clientMsgWave, "a.wav");
    EXPECT_EQ(settings.systemMsgWave, "c.wav");

    // A change left on another page is not applied from this one.
    dialog.showPage(SettingsDialog::BaseSettings);
    // A change left on BaseSettings while Validation is applied must not reach the settings.
    child<QCheckBox>(dialog, "closeToTray")->setChecked(!settings.closetomin);
    const bool closeToTray = settings.closetomin;
    dialog.showPage(SettingsDialog::Validation);
    child<QRadioButton>(dialog, "policy2")->setChecked(true);
    dialog.applyPage();
    // Choosing policy2 stores 2 in the own record.
    EXPECT_EQ(own().addFriendPolicy(), 2);
    EXPECT_EQ(settings.closetomin, closeToTray);

    int registered = 0;
    // Counts the calls made when the base page is applied.
    dialog.hotKeysChanged = [&] { ++registered; };
    dialog.showPage(SettingsDialog::BaseSettings);
    // Applying BaseSettings now applies the change left there earlier and calls hotKeysChanged
    // once.
    dialog.applyPage();
    EXPECT_EQ(settings.closetomin, !closeToTray);
    EXPECT_EQ(registered, 1);

    // The password fields empty only on a valid change; nothing is stored.
    auto* oldPassword = child<QLineEdit>(dialog, "oldPassword");
    auto* newPassword = child<QLineEdit>(dialog, "newPassword");
    auto* confirm = child<QLineEdit>(dialog, "confirmPassword");
    oldPassword->setText("a");
    newPassword->setText("b");
    confirm->setText("c");
    // The new password and its confirmation differ, so the fields are kept.
    dialog.changePassword();
    EXPECT_EQ(oldPassword->text(), "a");
    confirm->setText("b");
    // With matching passwords all three fields are emptied.
    dialog.changePassword();
    EXPECT_TRUE(oldPassword->text().isEmpty() && newPassword->text().isEmpty() && confirm->text().isEmpty());
}

TEST_F(SettingsDialogTest, ConfirmAppliesThePageAndWritesTheSettingsFile)
{
    settings.allowPlaywave = false;
    SettingsDialog dialog(core, SettingsDialog::Sounds);
    child<QCheckBox>(dialog, "soundOn")->click();
    child<QPushButton>(dialog, "okButton")->click();
    EXPECT_TRUE(settings.allowPlaywave);
    // Reset first, so the check below passes only if the value was read back from the written
    // file.
    settings.allowPlaywave = false;
    loadUserSettings(); // what the next start reads
    EXPECT_TRUE(settings.allowPlaywave);
}

TEST(SettingsHotKeys, KeySequencesRoundTripThroughTheStoredValue)
{
    // A stored value is the key number plus 16384 for Ctrl and 32768 for Alt, as the first two
    // rows add up. Combinations it cannot express map to 0.
    const struct {
        QKeySequence keys;
        int value;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), 90 + 16384 + 32768},
        {QKeySequence(Qt::CTRL | Qt::Key_1), 49 + 16384},
        {QKeySequence(Qt::Key_F5), 116},
        {QKeySequence(Qt::ALT | Qt::Key_F5), 0},  // would read back as Ctrl+Alt+...
        {QKeySequence(Qt::SHIFT | Qt::Key_A), 0}, // the stored form has no Shift
        {QKeySequence(Qt::Key_Q), 81},
        {QKeySequence(Qt::CTRL | Qt::Key_Space), 0}, // not in the table
        {QKeySequence(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        EXPECT_EQ(hotKeyValueOf(c.keys), c.value);
        // 0 means the keys cannot be stored, so only non-zero values are read back.
        if (c.value != 0) {
            EXPECT_EQ(keySequenceOf(c.value), c.keys);
        }
    }
}

} // namespace telmir
