/*
 * Builds the modal settings dialog, in which a page list picks one of five pages in a
 * QStackedWidget. load fills every control from the own contact record and the global settings,
 * with loading_ keeping Apply off meanwhile. Edits on watched controls enable Apply. applyPage
 * writes only the page in view into settings or the own record, then publishes through CoreEngine.
 * confirm applies the current page when Apply is on, saves the changed settings and closes. The
 * free functions convert between QKeySequence and the stored hot key integers.
 */
#include "settings_dialog.h"

#include "codec/share.h"
#include "core/core_engine.h"
#include "core/hotkey_values.h"
#include "mainwindow/message_box_hooks.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/program_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace telmir {

namespace {

// Page titles in the order the pages are added to the stack; showPage indexes this array by page
// number, so both orders must match.
const char* const PageNames[] = {"个人资料", "基础设置", "状态转换和回复", "提示声音设置", "账号和验证模式"};

// Object names are read as Latin-1, so they must stay ASCII; checkBox below reads its label text
// as UTF-8.
QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Item texts in order with empty ones dropped; duplicates are kept.
QStringList comboEntries(const QComboBox* box)
{
    QStringList entries;
    for (int index = 0; index < box->count(); ++index)
        if (!box->itemText(index).isEmpty())
            entries.append(box->itemText(index));
    return entries;
}

} // namespace

// Gives the stored hot key integer for the first combination, or 0 when it can't be stored. Only
// letters, digits and F1 to F12 are taken; Ctrl adds 16384 and Alt 32768. The result must also
// survive a round trip through keySequenceOf. Example: Ctrl+F3 gives code 112 + 2 = 114 and value
// 114 + 16384 = 16498, kept only if it decodes back to Ctrl+F3.
int hotKeyValueOf(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return 0;
    // A QKeySequence can hold several combinations; only the first counts.
    const QKeyCombination combination = keys[0];
    const int key = int(combination.key());
    int code = 0;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        code = key; // the Windows key codes of letters and digits are their upper-case codes
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        code = 112 + (key - Qt::Key_F1);
    // A key outside the accepted ranges, or a code keyIndex gives 0 for, cannot be stored.
    if (code == 0 || keyIndex(code) == 0)
        return 0;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const int value = code + (modifiers & Qt::ControlModifier ? 16384 : 0) + (modifiers & Qt::AltModifier ? 32768 : 0);
    // The stored form decodes by thresholds made for letters and digits: a combination that
    // would read back as another one (Alt with a function key, Shift) is not offered.
    return keySequenceOf(value) == QKeySequence(combination) ? value : 0;
}

// Undoes hotKeyValueOf. decodeHotKeyValue splits the value into a key code and modifier flags, and
// only letter, digit and 112 to 123 codes become a sequence. An undecodable value, key code 0 or
// any other code gives an empty sequence.
QKeySequence keySequenceOf(int value)
{
    const std::optional<HotKeyValue> decoded = decodeHotKeyValue(value);
    if (!decoded || decoded->keyCode == 0)
        return {};
    int key = 0;
    const int code = decoded->keyCode;
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        key = code;
    else if (code >= 112 && code <= 123)
        key = Qt::Key_F1 + (code - 112);
    else
        return {};
    Qt::KeyboardModifiers modifiers;
    if (decoded->modifiers & hkCtrl)
        modifiers |= Qt::ControlModifier;
    if (decoded->modifiers & hkAlt)
        modifiers |= Qt::AltModifier;
    if (decoded->modifiers & hkShift)
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

// All five pages are built before load, so every control member exists when load fills it; an
// out-of-range page falls back to the first.
SettingsDialog::SettingsDialog(CoreEngine& core, int page, QWidget* parent) : QDialog(parent), core_(core)
{
    setWindowTitle(QStringLiteral("系统设置"));
    setModal(true);
    setObjectName(QStringLiteral("SettingsDialog"));

    pageList_ = new QListWidget(this);
    pageList_->setObjectName(QStringLiteral("pageList"));
    pageList_->setFixedWidth(130);
    pageList_->setStyleSheet(QStringLiteral("QListWidget::item { height: 22px; padding-left: 12px; }"
                                            "QListWidget::item:selected { background: rgb(233,247,254);"
                                            " color: rgb(0,128,255); border: 1px solid rgb(182,220,254); }"));
    // Rows follow PageNames, so a row number is also a page number.
    for (const char* name : PageNames)
        pageList_->addItem(QString::fromUtf8(name));
    pageTitle_ = new QLabel(this);
    pageTitle_->setObjectName(QStringLiteral("pageTitle"));
    pageTitle_->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px;"));
    pages_ = new QStackedWidget(this);
    // currentPage and applyPage pick the page to write by stack index, so this order has to match
    // PageNames.
    pages_->addWidget(buildMyInfoPage());
    pages_->addWidget(buildBaseSettingsPage());
    pages_->addWidget(buildReplyPage());
    pages_->addWidget(buildSoundPage());
    pages_->addWidget(buildValidationPage());

    auto* okButton = new QPushButton(QStringLiteral("确定(&Y)"), this);
    auto* cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    applyButton_ = new QPushButton(QStringLiteral("应用(&A)"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    applyButton_->setObjectName(QStringLiteral("applyButton"));
    // Cancel only rejects: pages already applied with Apply stay written, and unapplied edits are
    // dropped.
    connect(okButton, &QPushButton::clicked, this, &SettingsDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(applyButton_, &QPushButton::clicked, this, &SettingsDialog::applyPage);

    auto* right = new QVBoxLayout;
    right->addWidget(pageTitle_);
    right->addWidget(pages_, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(pageList_);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    load();
    // Connected after load; showPage then disables Apply in any case.
    connect(pageList_, &QListWidget::currentRowChanged, this, &SettingsDialog::showPage);
    showPage(page >= 0 && page < pages_->count() ? page : 0);
}

int SettingsDialog::currentPage() const { return pages_->currentIndex(); }

// Moves the list row, stack and title together and turns Apply off. The blocker keeps
// setCurrentRow from reentering through currentRowChanged. Edits left unapplied on the page being
// left are written only if that page is applied later.
void SettingsDialog::showPage(int page)
{
    if (page < 0 || page >= pages_->count())
        return;
    const QSignalBlocker blocker(pageList_);
    pageList_->setCurrentRow(page);
    pages_->setCurrentIndex(page);
    pageTitle_->setText(QString::fromUtf8(PageNames[page]));
    applyButton_->setEnabled(false);
}

// Ignored while load fills the controls, since most watched signals also fire on programmatic
// changes.
void SettingsDialog::changed()
{
    if (!loading_)
        applyButton_->setEnabled(true);
}

// Connects the first matching type's change signal to changed; other widgets are not watched. Line
// edits use textEdited, which fires only on user edits; the other signals also fire when code sets
// the value.
void SettingsDialog::watch(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textEdited, this, &SettingsDialog::changed);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        connect(memo, &QPlainTextEdit::textChanged, this, &SettingsDialog::changed);
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        connect(box, &QCheckBox::toggled, this, &SettingsDialog::changed);
    else if (auto* radio = qobject_cast<QRadioButton*>(control))
        connect(radio, &QRadioButton::toggled, this, &SettingsDialog::changed);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        connect(combo, &QComboBox::currentIndexChanged, this, &SettingsDialog::changed);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        connect(spin, &QSpinBox::valueChanged, this, &SettingsDialog::changed);
    else if (auto* keys = qobject_cast<QKeySequenceEdit*>(control))
        connect(keys, &QKeySequenceEdit::keySequenceChanged, this, &SettingsDialog::changed);
}

// ---- pages ----

QWidget* SettingsDialog::buildMyInfoPage()
{
    auto* page = new QWidget;
    userId_ = lineEdit(page, "userId");
    userId_->setReadOnly(true);
    nickName_ = lineEdit(page, "nickName");
    signing_ = new QPlainTextEdit(page);
    signing_->setObjectName(QStringLiteral("signing"));
    signing_->setFixedHeight(48);
    sex_ = new QComboBox(page);
    sex_->setObjectName(QStringLiteral("sex"));
    // The empty first item is where loadOwnRecord lands when findText gives -1; applyMyInfo then
    // writes empty text.
    sex_->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    constellation_ = new QComboBox(page);
    constellation_->setObjectName(QStringLiteral("constellation"));
    constellation_->addItems({QString(), "水瓶座", "双鱼座", "牧羊座", "金牛座", "双子座", "巨蟹座", "狮子座", "处女座",
                              "天秤座", "天蝎座", "射手座", "魔羯座"});
    age_ = lineEdit(page, "age");
    communication_ = lineEdit(page, "communication");
    phone_ = lineEdit(page, "phone");
    qqMsn_ = lineEdit(page, "qqMsn");
    email_ = lineEdit(page, "email");
    address_ = lineEdit(page, "address");
    memo_ = lineEdit(page, "memo");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户账号"), userId_);
    form->addRow(QStringLiteral("用户昵称"), nickName_);
    form->addRow(QStringLiteral("个性签名"), signing_);
    form->addRow(QStringLiteral("性    别"), sex_);
    form->addRow(QStringLiteral("星    座"), constellation_);
    form->addRow(QStringLiteral("年    龄"), age_);
    form->addRow(QStringLiteral("移动电话"), communication_);
    form->addRow(QStringLiteral("座机电话"), phone_);
    form->addRow(QStringLiteral("QQ / MSN"), qqMsn_);
    form->addRow(QStringLiteral("电子邮件"), email_);
    form->addRow(QStringLiteral("联系地址"), address_);
    form->addRow(QStringLiteral("备注信息"), memo_);
    // userId_ and the avatar are left out; chooseAvatarFile enables Apply itself.
    for (QWidget* control : std::initializer_list<QWidget*> {nickName_, signing_, sex_, constellation_, age_,
                                                             communication_, phone_, qqMsn_, email_, address_, memo_})
        watch(control);

    avatar_ = new QLabel(page);
    avatar_->setObjectName(QStringLiteral("avatar"));
    avatar_->setFixedSize(120, 120);
    avatar_->setFrameShape(QFrame::Box);
    avatar_->setAlignment(Qt::AlignCenter);
    auto* setImage = new QPushButton(QStringLiteral("点击设定个人形象"), page);
    // A cancelled dialog returns an empty name and changes nothing.
    connect(setImage, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("图片大小(120*120)"), userImagesFolder(),
                                                          QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.gif)"));
        if (!file.isEmpty())
            chooseAvatarFile(file);
    });
    auto* side = new QVBoxLayout;
    side->addWidget(avatar_);
    side->addWidget(setImage);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(form, 1);
    layout->addLayout(side);
    return page;
}

QWidget* SettingsDialog::buildBaseSettingsPage()
{
    // The key edits accept any sequence; hotKeyValueOf later stores 0 for one it can't represent.
    auto* page = new QWidget;
    useImageChar_ = checkBox(page, "useImageChar", "启用多彩图片文字修饰");
    startMini_ = checkBox(page, "startMini", "启动时窗口最小化");
    closeToTray_ = checkBox(page, "closeToTray", "点击窗口关闭按钮时隐藏到托盘区");
    bootWithSystem_ = checkBox(page, "bootWithSystem", "在WINDOWS启动时候自动启动");
    autoPopChat_ = checkBox(page, "autoPopChat", "收到信息时自动弹出对话窗口");
    autoDockHide_ = checkBox(page, "autoDockHide", "主聊天面板停靠边缘时自动隐藏");
    autoContinueTransfer_ = checkBox(page, "autoContinueTransfer", "当文件存在时自动进行断点续传");
    systemKey_ = new QKeySequenceEdit(page);
    systemKey_->setObjectName(QStringLiteral("systemKey"));
    bossKey_ = new QKeySequenceEdit(page);
    bossKey_->setObjectName(QStringLiteral("bossKey"));
    remoteStopKey_ = new QKeySequenceEdit(page);
    remoteStopKey_->setObjectName(QStringLiteral("remoteStopKey"));
    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* box : {useImageChar_, startMini_, closeToTray_, bootWithSystem_, autoPopChat_, autoDockHide_,
                           autoContinueTransfer_}) {
        layout->addWidget(box);
        watch(box);
    }
    auto* keys = new QFormLayout;
    keys->addRow(QStringLiteral("系统呼出热键"), systemKey_);
    keys->addRow(QStringLiteral("快速老板热键"), bossKey_);
    keys->addRow(QStringLiteral("停止远程协助热键"), remoteStopKey_);
    watch(systemKey_);
    watch(bossKey_);
    watch(remoteStopKey_);
    layout->addLayout(keys);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsDialog::buildReplyPage()
{
    auto* page = new QWidget;
    auto* statusGroup = new QGroupBox(QStringLiteral("自动状态转换"), page);
    autoChangeState_ = checkBox(statusGroup, "autoChangeState", "允许自动转换用户状态");
    autoChangeMinutes_ = new QSpinBox(statusGroup);
    autoChangeMinutes_->setObjectName(QStringLiteral("autoChangeMinutes"));
    autoChangeMinutes_->setRange(0, 999);
    autoChangeTarget_ = new QComboBox(statusGroup);
    autoChangeTarget_->setObjectName(QStringLiteral("autoChangeTarget"));
    autoChangeTarget_->addItems({QStringLiteral("离开状态"), QStringLiteral("隐身状态"), QStringLiteral("离线状态")});
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(autoChangeMinutes_);
    statusRow->addWidget(new QLabel(QStringLiteral("分钟内无任何鼠标键盘动作则自动转换状态为"), statusGroup));
    statusRow->addWidget(autoChangeTarget_);
    auto* statusLayout = new QVBoxLayout(statusGroup);
    statusLayout->addWidget(autoChangeState_);
    statusLayout->addLayout(statusRow);
    // Enabling follows the check box directly, also during load; watch only enables Apply.
    connect(autoChangeState_, &QCheckBox::toggled, this, &SettingsDialog::enableAutoStatus);

    // Builds one reply editor: a line edit capped at ReplyLimit, a list of saved replies, and add
    // and remove buttons. quick tells addReply or removeReply which list to use. Choosing an entry
    // copies it into the line edit. The reference parameters hand the created widgets back to the
    // members.
    const auto replyEditor = [this](QWidget* parent, const char* name, QLineEdit*& text, QComboBox*& selector,
                                    QPushButton*& add, QPushButton*& remove, bool quick) {
        text = lineEdit(parent, name);
        text->setMaxLength(ReplyLimit);
        selector = new QComboBox(parent);
        selector->setObjectName(QString::fromLatin1(name) + QStringLiteral("List"));
        add = new QPushButton(QStringLiteral("增加"), parent);
        remove = new QPushButton(QStringLiteral("删除"), parent);
        connect(add, &QPushButton::clicked, this, [this, quick] { addReply(quick); });
        connect(remove, &QPushButton::clicked, this, [this, quick] { removeReply(quick); });
        // The index becomes -1 when the list empties; the text then stays, and removeReply clears
        // it.
        connect(selector, &QComboBox::currentIndexChanged, this, [selector, text](int index) {
            if (index >= 0)
                text->setText(selector->itemText(index));
        });
        auto* row = new QHBoxLayout;
        row->addWidget(selector, 1);
        row->addWidget(add);
        row->addWidget(remove);
        auto* layout = new QVBoxLayout;
        layout->addWidget(text);
        layout->addLayout(row);
        return layout;
    };
    auto* replyGroup = new QGroupBox(QStringLiteral("留言设置"), page);
    autoReplyOn_ = checkBox(replyGroup, "autoReplyOn", "离开状态时自动回复信息(50字以内)");
    auto* replyLayout = new QVBoxLayout(replyGroup);
    replyLayout->addWidget(autoReplyOn_);
    replyLayout->addLayout(
        replyEditor(replyGroup, "autoReply", autoReplyText_, autoReplies_, addAutoReply_, removeAutoReply_, false));
    connect(autoReplyOn_, &QCheckBox::toggled, this, &SettingsDialog::enableAutoReply);

    auto* quickGroup = new QGroupBox(QStringLiteral("快捷回复"), page);
    auto* quickLayout = new QVBoxLayout(quickGroup);
    quickLayout->addWidget(new QLabel(QStringLiteral("设置快捷回复(50字以内)"), quickGroup));
    // The quick reply buttons are held only here, so enableAutoReply never touches them.
    QPushButton* addQuick = nullptr;
    QPushButton* removeQuick = nullptr;
    quickLayout->addLayout(
        replyEditor(quickGroup, "quickReply", quickReplyText_, quickReplies_, addQuick, removeQuick, true));

    // The reply lists are not watched; addReply and removeReply call changed themselves.
    for (QWidget* control : std::initializer_list<QWidget*> {autoChangeState_, autoChangeMinutes_, autoChangeTarget_,
                                                             autoReplyOn_, autoReplyText_, quickReplyText_})
        watch(control);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(statusGroup);
    layout->addWidget(replyGroup);
    layout->addWidget(quickGroup);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsDialog::buildSoundPage()
{
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("声音提示"), page);
    soundOn_ = checkBox(group, "soundOn", "打开声音提示");
    soundTypes_ = new QListWidget(group);
    soundTypes_->setObjectName(QStringLiteral("soundTypes"));
    soundTypes_->addItems(
        {QStringLiteral("来信息提示音"), QStringLiteral("系统消息提示音"), QStringLiteral("好友上线提示音")});
    soundTypes_->setFixedHeight(70);
    soundPath_ = lineEdit(group, "soundPath");
    chooseSound_ = new QPushButton(QStringLiteral("..."), group);
    playButton_ = new QPushButton(QStringLiteral("播放"), group);
    playButton_->setObjectName(QStringLiteral("playButton"));
    // One path edit serves all three sound types. Switching rows loads that type's saved path,
    // replacing any unapplied edit of the path.
    connect(soundTypes_, &QListWidget::currentRowChanged, this, &SettingsDialog::showSoundType);
    connect(soundOn_, &QCheckBox::toggled, this, &SettingsDialog::enableSounds);
    connect(chooseSound_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), programFolder + QStringLiteral("/sound"),
                                                          QStringLiteral("声音文件 (*.wav)"));
        // Enabled explicitly because setText emits no textEdited.
        if (!file.isEmpty()) {
            soundPath_->setText(file);
            changed();
        }
    });
    connect(playButton_, &QPushButton::clicked, this, [this] {
        // playSound is optional; nothing plays without it, or when the path names no existing
        // file.
        if (playSound && QFileInfo::exists(soundPath_->text()))
            playSound(soundPath_->text());
    });
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(soundPath_, 1);
    pathRow->addWidget(chooseSound_);
    pathRow->addWidget(playButton_);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(soundOn_);
    layout->addWidget(soundTypes_);
    layout->addLayout(pathRow);
    layout->addWidget(new QLabel(QStringLiteral("(如果空置或文件不存在，系统则不播放)"), group));
    watch(soundOn_);
    watch(soundPath_);
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(group);
    outer->addStretch(1);
    return page;
}

QWidget* SettingsDialog::buildValidationPage()
{
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("身份验证"), page);
    auto* groupLayout = new QVBoxLayout(group);
    // The radio index equals the stored add-friend policy, 0 to 2, as applyValidation reads it
    // back.
    const char* const texts[] = {"允许任何人加我为好友", "需要身份验证才能加我为好友", "不允许任何人加我为好友"};
    for (int policy = 0; policy < 3; ++policy) {
        policies_[policy] = new QRadioButton(QString::fromUtf8(texts[policy]), group);
        policies_[policy]->setObjectName(QStringLiteral("policy%1").arg(policy));
        groupLayout->addWidget(policies_[policy]);
        watch(policies_[policy]);
    }
    auto* passwordGroup = new QGroupBox(QStringLiteral("账号密码修改"), page);
    oldPassword_ = lineEdit(passwordGroup, "oldPassword");
    newPassword_ = lineEdit(passwordGroup, "newPassword");
    confirmPassword_ = lineEdit(passwordGroup, "confirmPassword");
    for (QLineEdit* edit : {oldPassword_, newPassword_, confirmPassword_})
        edit->setEchoMode(QLineEdit::Password);
    auto* change = new QPushButton(QStringLiteral("确定修改"), passwordGroup);
    connect(change, &QPushButton::clicked, this, &SettingsDialog::changePassword);
    auto* form = new QFormLayout(passwordGroup);
    form->addRow(QStringLiteral("原密码"), oldPassword_);
    form->addRow(QStringLiteral("新密码"), newPassword_);
    form->addRow(QStringLiteral("确  认"), confirmPassword_);
    form->addRow(QString(), change);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(passwordGroup);
    layout->addStretch(1);
    return page;
}

// ---- loading ----

void SettingsDialog::load()
{
    // loading_ stays true until the end, so the signals from setChecked, setValue, setCurrentIndex
    // and the rest leave Apply off. Without the own record the profile fields keep their initial
    // values.
    loading_ = true;
    ContactRecord own;
    if (core_.users().get(ownSign, own))
        loadOwnRecord(own);

    useImageChar_->setChecked(settings.newpictext);
    startMini_->setChecked(settings.runmini);
    closeToTray_->setChecked(settings.closetomin);
    bootWithSystem_->setChecked(settings.startWithSystem);
    autoPopChat_->setChecked(settings.newmsgpopup);
    autoDockHide_->setChecked(settings.autoHideDocked);
    autoContinueTransfer_->setChecked(settings.filevention);
    systemKey_->setKeySequence(keySequenceOf(settings.systemkey));
    bossKey_->setKeySequence(keySequenceOf(settings.bosskey));
    remoteStopKey_->setKeySequence(keySequenceOf(settings.remotestopkey));

    autoChangeState_->setChecked(settings.allow_auto_status);
    autoChangeMinutes_->setValue(settings.status_outtime);
    // auto_status is stored 1-based against the three targets: 1 selects index 0, and out-of-range
    // values clamp to 0 or 2.
    autoChangeTarget_->setCurrentIndex(std::clamp(settings.auto_status - 1, 0, autoChangeTarget_->count() - 1));
    autoReplies_->addItems(autoReplyList);
    quickReplies_->addItems(quickReplyList);
    autoReplyOn_->setChecked(!settings.revertmsg.isEmpty());
    // current is 0 when auto reply is off, the saved reply's list index, or -1 when it isn't
    // listed. Example: list [a, b] with revertmsg b gives 1. With revertmsg c it gives -1, so a is
    // selected and its text is then replaced with c below.
    const int current = autoReplyOn_->isChecked() ? int(autoReplyList.indexOf(settings.revertmsg)) : 0;
    autoReplies_->setCurrentIndex(autoReplies_->count() == 0 ? -1 : std::max(current, 0));
    // Must follow setCurrentIndex, whose signal has just copied the selected entry into the text.
    if (autoReplyOn_->isChecked() && current < 0)
        autoReplyText_->setText(settings.revertmsg.left(ReplyLimit)); // a reply not in the list
    quickReplies_->setCurrentIndex(quickReplies_->count() == 0 ? -1 : 0);
    // Called directly because toggled fires only when the check state actually changes.
    enableAutoStatus();
    enableAutoReply();

    soundOn_->setChecked(settings.allowPlaywave);
    soundTypes_->setCurrentRow(0);
    // Called directly so the path shows even if setCurrentRow reports no change.
    showSoundType(0);
    enableSounds();

    // Out-of-range policies clamp to the nearest end, so one radio button is always checked after
    // load.
    const int policy = std::clamp(own.addFriendPolicy(), 0, 2);
    policies_[policy]->setChecked(true);
    loading_ = false;
}

// userId shows userFolderName, not a record field. The avatar name is kept for applyMyInfo, and
// its file is looked up through the image cache.
void SettingsDialog::loadOwnRecord(const ContactRecord& own)
{
    userId_->setText(userFolderName);
    nickName_->setText(own.nickName());
    signing_->setPlainText(own.signing());
    sex_->setCurrentIndex(std::max(0, sex_->findText(own.sex())));
    constellation_->setCurrentIndex(std::max(0, constellation_->findText(own.constellation())));
    age_->setText(own.age());
    communication_->setText(own.communication());
    phone_->setText(own.phone());
    qqMsn_->setText(own.qqMsn());
    email_->setText(own.email());
    address_->setText(own.address());
    memo_->setText(own.memo());
    avatarName_ = own.pictureId();
    showAvatar(core_.images().avatarFile(avatarName_));
}

// A file that loads no pixmap, an empty name included, clears the label. Otherwise the picture is
// fitted into the 120 by 120 label, keeping its aspect ratio.
void SettingsDialog::showAvatar(const QString& file)
{
    const QPixmap picture(file);
    if (picture.isNull())
        avatar_->clear();
    else
        avatar_->setPixmap(picture.scaled(avatar_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// An unreadable image clears the picture and the chosen name, so a later apply writes an empty
// picture id. Otherwise registerPicture gives the name to store, and an empty name leaves
// everything as it was. Apply is enabled here because no watched control changes.
void SettingsDialog::chooseAvatarFile(const QString& file)
{
    if (QImageReader(file).read().isNull()) {
        avatar_->clear();
        avatarName_.clear();
        return;
    }
    // The cache copies a file from outside the images folder there once and reuses the copy.
    const QString name = core_.images().registerPicture(file, true);
    if (name.isEmpty())
        return;
    avatarName_ = name;
    showAvatar(file);
    applyButton_->setEnabled(true);
}

void SettingsDialog::enableAutoStatus()
{
    autoChangeMinutes_->setEnabled(autoChangeState_->isChecked());
    autoChangeTarget_->setEnabled(autoChangeState_->isChecked());
}

void SettingsDialog::enableAutoReply()
{
    for (QWidget* control :
         std::initializer_list<QWidget*> {autoReplyText_, autoReplies_, addAutoReply_, removeAutoReply_})
        control->setEnabled(autoReplyOn_->isChecked());
}

void SettingsDialog::enableSounds()
{
    for (QWidget* control : std::initializer_list<QWidget*> {soundTypes_, soundPath_, chooseSound_, playButton_})
        control->setEnabled(soundOn_->isChecked());
}

// Maps a sound row, in soundTypes order, to the settings field holding its path. Any other row, -1
// included, gives null, which showSoundType and applySounds skip.
QString* SettingsDialog::soundSetting(int type) const
{
    switch (type) {
    case 0:
        return &settings.clientMsgWave;
    case 1:
        return &settings.systemMsgWave;
    case 2:
        return &settings.newFirendWave;
    default:
        return nullptr;
    }
}

void SettingsDialog::showSoundType(int type)
{
    if (const QString* file = soundSetting(type))
        soundPath_->setText(*file);
}

// ---- the reply lists and the password ----

void SettingsDialog::addReply(bool quick)
{
    // The text is trimmed and cut to ReplyLimit; an empty result shows an error box. Duplicates
    // are allowed.
    QLineEdit* text = quick ? quickReplyText_ : autoReplyText_;
    QComboBox* selector = quick ? quickReplies_ : autoReplies_;
    const QString entry = text->text().trimmed().left(ReplyLimit);
    if (entry.isEmpty()) {
        showErrorBox(this, QStringLiteral("请输入留言信息，留言信息不能为空。"), QStringLiteral("错误"));
        return;
    }
    selector->addItem(entry);
    // Selecting the new entry copies it back into the text through the list's index signal.
    selector->setCurrentIndex(selector->count() - 1);
    changed();
}

void SettingsDialog::removeReply(bool quick)
{
    QComboBox* selector = quick ? quickReplies_ : autoReplies_;
    // With nothing selected there is nothing to remove. Once the list is empty the text is
    // cleared, since the index signal then reports -1 and leaves it.
    if (selector->currentIndex() < 0)
        return;
    selector->removeItem(selector->currentIndex());
    if (selector->count() == 0)
        (quick ? quickReplyText_ : autoReplyText_)->clear();
    changed();
}

void SettingsDialog::changePassword()
{
    // The system keeps no password: a valid change only empties the fields.
    const QString oldText = oldPassword_->text();
    const QString newText = newPassword_->text();
    // Clears only when both fields are filled, the new text differs from the old and the
    // confirmation matches.
    if (!oldText.isEmpty() && !newText.isEmpty() && oldText != newText && newText == confirmPassword_->text()) {
        oldPassword_->clear();
        newPassword_->clear();
        confirmPassword_->clear();
    }
}

// ---- applying ----

void SettingsDialog::applyPage()
{
    // Writes the page in view only; an unknown page returns before publishing and leaves Apply as
    // it was.
    switch (currentPage()) {
    case MyInfo:
        applyMyInfo();
        break;
    case BaseSettings:
        applyBaseSettings();
        break;
    case ReplyTo:
        applyReplies();
        break;
    case Sounds:
        applySounds();
        break;
    case Validation:
        applyValidation();
        break;
    default:
        return;
    }
    // Publishes after every page, including applyMyInfo and applyValidation, which write the own
    // record.
    core_.publishSettings();
    applyButton_->setEnabled(false);
}

void SettingsDialog::applyMyInfo()
{
    // An empty nickname skips every profile field, the avatar included; applyPage still publishes
    // and turns Apply off.
    if (nickName_->text().isEmpty())
        return;
    // The callback reports whether the record's bytes differ after the writes, false when the form
    // matches the record.
    core_.changeOwnProfile([this](ContactRecord& own) {
        const QByteArray before = own.bytes();
        own.setPictureId(avatarName_);
        own.setNickName(nickName_->text());
        own.setSigning(signing_->toPlainText());
        own.setSex(sex_->currentText());
        own.setConstellation(constellation_->currentText());
        own.setAge(age_->text());
        own.setCommunication(communication_->text());
        own.setPhone(phone_->text());
        own.setQqMsn(qqMsn_->text());
        own.setEmail(email_->text());
        own.setAddress(address_->text());
        own.setMemo(memo_->text());
        return own.bytes() != before;
    });
}

void SettingsDialog::applyBaseSettings()
{
    // Keys that can't be stored become 0; hotKeysChanged, when set, runs after all fields are
    // written.
    settings.systemkey = hotKeyValueOf(systemKey_->keySequence());
    settings.bosskey = hotKeyValueOf(bossKey_->keySequence());
    settings.remotestopkey = hotKeyValueOf(remoteStopKey_->keySequence());
    settings.newpictext = useImageChar_->isChecked();
    settings.runmini = startMini_->isChecked();
    settings.closetomin = closeToTray_->isChecked();
    settings.startWithSystem = bootWithSystem_->isChecked();
    settings.newmsgpopup = autoPopChat_->isChecked();
    settings.autoHideDocked = autoDockHide_->isChecked();
    settings.filevention = autoContinueTransfer_->isChecked();
    if (hotKeysChanged)
        hotKeysChanged();
}

void SettingsDialog::applyReplies()
{
    settings.allow_auto_status = autoChangeState_->isChecked();
    // Stored 1-based, matching the clamp in load: target index 2 saves 3.
    settings.auto_status = autoChangeTarget_->currentIndex() + 1;
    settings.status_outtime = autoChangeMinutes_->value();
    autoReplyList = comboEntries(autoReplies_);
    quickReplyList = comboEntries(quickReplies_);
    // The reply in force is empty when auto reply is off, else the typed text, else the first list
    // entry; value(0) gives empty for an empty list.
    if (!autoReplyOn_->isChecked())
        settings.revertmsg.clear();
    else if (!autoReplyText_->text().isEmpty())
        settings.revertmsg = autoReplyText_->text();
    else
        settings.revertmsg = autoReplyList.value(0);
}

void SettingsDialog::applySounds()
{
    settings.allowPlaywave = soundOn_->isChecked();
    // Only the selected sound row's path is written; with no row selected only the on switch is.
    if (QString* file = soundSetting(soundTypes_->currentRow()))
        *file = soundPath_->text();
}

void SettingsDialog::applyValidation()
{
    // Stays 0 when no radio button is checked.
    int policy = 0;
    for (int index = 0; index < 3; ++index)
        if (policies_[index]->isChecked())
            policy = index;
    // Written straight into the users store, not through changeOwnProfile.
    core_.users().modify(ownSign, [policy](ContactRecord& own) { own.setAddFriendPolicy(policy); });
}

void SettingsDialog::confirm()
{
    // An enabled Apply marks unapplied edits on the page in view; saveChangedSettings then runs
    // whether or not anything was applied.
    if (applyButton_->isEnabled())
        applyPage();
    saveChangedSettings(QCoreApplication::applicationFilePath());
    accept();
}

} // namespace telmir
