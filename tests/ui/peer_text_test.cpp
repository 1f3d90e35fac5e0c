// What a peer wrote (nickname, signature, card fields) is shown as written in the desktop
// windows: no label or tool tip takes it as markup.
#include "chat/chat_window.h"
#include "chat/chat_window_hooks.h"
#include "core/chat_session.h"
#include "mainwindow/user_info_window.h"
#include "running_engine.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTextDocument>

namespace telmir {

namespace {

const QString Sign = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString Markup = QStringLiteral("<b>Mallory</b><img src=\"/usr/share/pixmaps/debian-logo.png\">");

// Labels and tool tips below `window` that would read the peer's text as markup.
QStringList readAsMarkup(QWidget* window)
{
    QStringList found;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>() << window;
    for (QWidget* widget : widgets) {
        const auto* label = qobject_cast<QLabel*>(widget);
        if (label && label->text().contains(QStringLiteral("<b>Mallory"))
            && (label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))))
            found << QStringLiteral("label %1: %2").arg(label->objectName(), label->text());
        if (widget->toolTip().contains(QStringLiteral("<b>Mallory")) && Qt::mightBeRichText(widget->toolTip()))
            found << QStringLiteral("tool tip of %1 %2: %3")
                         .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                              widget->toolTip());
    }
    return found;
}

class PeerText : public RunningEngine { };

TEST_F(PeerText, MarkupAPeerWroteIsShownAsWritten)
{
    addContact(Sign, Markup);
    core.users().modify(Sign, [](ContactRecord& contact) {
        contact.setSigning(Markup);
        contact.setCommunication(Markup);
        contact.setPhone(Markup);
        contact.setEmail(Markup);
        contact.setStatus(StatusAway);
    });

    telmir::ChatSessions sessions(core.handlerContext());
    ChatWindow* chat = openTalkForm(Sign, sessions);
    ASSERT_NE(chat, nullptr);
    QWidget* frame = chat->window();
    frame->show();
    UserInfoWindow info(core, Sign);
    info.show();
    QCoreApplication::processEvents();

    int shown = 0; // the peer's text is there to be read...
    for (QWidget* window : {frame, static_cast<QWidget*>(&info)})
        for (const QLabel* label : window->findChildren<QLabel*>())
            shown += label->text().contains(QStringLiteral("<b>Mallory"));
    EXPECT_GE(shown, 3) << "the caption and the contact card name the contact";
    // ... and read as it was written.
    EXPECT_EQ(readAsMarkup(frame), QStringList());
    EXPECT_EQ(readAsMarkup(&info), QStringList());
    closeAllTalkForms();
}

} // namespace

} // namespace telmir
