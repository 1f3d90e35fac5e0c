/*
 * Turns data-file notices into message text: each notice becomes one sentence chosen by its kind,
 * the sentences are joined under a heading, and showDataNotices shows the result in an error box;
 * the files left unwritten at the end get a text of their own.
 */
#include "mainwindow/data_notice_box.h"

#include "mainwindow/message_box_hooks.h"

#include <QDir>

namespace telmir {

namespace {

QString noticeLine(const DataNotice& notice)
{
    const QString file = QDir::toNativeSeparators(notice.file);
    // FolderReadOnly leaves the switch for the return below, which also covers any kind not named
    // in a case; for this kind, notice.file is the folder.
    switch (notice.kind) {
    case DataNotice::Kind::KeptAside:
        return QStringLiteral("%1 已损坏，无法读取：原文件已另存为 %2，现改用新的文件。")
            .arg(file, QDir::toNativeSeparators(notice.keptAs));
    case DataNotice::Kind::PartialRecord:
        return QStringLiteral("%1 末尾有一条损坏的记录（%2 字节），已跳过；其前的全部记录均已读取。")
            .arg(file)
            .arg(notice.bytes);
    case DataNotice::Kind::Unreadable:
        return QStringLiteral("%1 无法读取（%2），文件保持原样。").arg(file, notice.reason);
    case DataNotice::Kind::FolderReadOnly:
        break;
    }
    return QStringLiteral("文件夹 %1 无法写入：本次运行中的更改（消息、联系人、设置）将无法保存。").arg(file);
}

} // namespace

QString dataNoticeBoxText(const QList<DataNotice>& notices)
{
    QStringList lines;
    for (const DataNotice& notice : notices)
        lines.append(noticeLine(notice));
    return QStringLiteral("启动时发现数据文件有问题：\n\n") + lines.join(QStringLiteral("\n\n"));
}

void showDataNotices(QWidget* parent, const QList<DataNotice>& notices)
{
    if (!notices.isEmpty())
        showErrorBox(parent, dataNoticeBoxText(notices), QStringLiteral("提示"));
}

QString unwrittenFilesText(const QStringList& files)
{
    QStringList shown;
    for (const QString& file : files)
        shown.append(QDir::toNativeSeparators(file));
    // One path per line, with the platform's native separators.
    return QStringLiteral("以下文件未能写入，本次运行中的更改已经丢失：\n\n") + shown.join(QLatin1Char('\n'));
}

} // namespace telmir
