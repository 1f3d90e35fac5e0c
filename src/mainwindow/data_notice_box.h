#pragma once
#include "store/data_notices.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace telmir {

// The desktop's word on the user's files: at start what was kept aside, skipped or cannot be
// written; at the end what could not be written.
QString dataNoticeBoxText(const QList<DataNotice>& notices);
void showDataNotices(QWidget* parent, const QList<DataNotice>& notices); // nothing when empty
QString unwrittenFilesText(const QStringList& files);

} // namespace telmir
