/*
 * Collects what quitting would end in four lists and renders one line per entry: drafts, then
 * transfers, video chats and remote assistance, each in the order added.
 */
#include "core/quit_losses.h"

namespace telmir {

void QuitLosses::addTransfers(const QString& contact, int count)
{
    // A zero or negative count adds nothing, so it neither prints a line nor makes isEmpty false.
    if (count > 0)
        transfers_.append({contact, count});
}

bool QuitLosses::isEmpty() const
{
    return drafts_.isEmpty() && transfers_.isEmpty() && videoChats_.isEmpty() && remoteAssistance_.isEmpty();
}

QStringList QuitLosses::lines() const
{
    QStringList lines;
    for (const QString& contact : drafts_)
        lines << QStringLiteral("给 %1 的未发送消息").arg(contact);
    for (const auto& [contact, count] : transfers_)
        lines << (count == 1 ? QStringLiteral("与 %1 的文件传输").arg(contact)
                             : QStringLiteral("与 %1 的 %2 个文件传输").arg(contact).arg(count));
    for (const QString& contact : videoChats_)
        lines << QStringLiteral("与 %1 的语音视频").arg(contact);
    for (const QString& contact : remoteAssistance_)
        lines << QStringLiteral("与 %1 的远程协助").arg(contact);
    return lines;
}

QString quitQuestion(const QuitLosses& losses)
{
    QStringList shown;
    for (const QString& line : losses.lines())
        shown << QStringLiteral("    ") + line;
    return QStringLiteral("现在退出，以下内容将会丢失或中断：\n\n%1\n\n确定要退出吗？").arg(shown.join(u'\n'));
}

} // namespace telmir
