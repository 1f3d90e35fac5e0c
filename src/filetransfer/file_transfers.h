#pragma once
#include "filetransfer/file_transfer_session.h"

#include <QObject>
#include <map>

namespace telmir {

// The transfers of one front end, numbered from 1 in the order they began. A transfer that
// ends is announced, then freed.
class FileTransfers : public QObject {
    Q_OBJECT
public:
    explicit FileTransfers(const FileTransferSession::Environment& environment, QObject* parent = nullptr);
    ~FileTransfers() override;

    // The number of the new sending transfer, or 0 when it could not begin (its notice came).
    int send(const QString& sign, const QStringList& paths);
    // Opens the receiving side of an offer (event 10071); its number, or 0.
    int openOffer(const QString& sign, const QString& offerText, const QString& saveFolder);
    FileTransferSession* find(int number) const;
    const std::map<int, FileTransferSession*>& sessions() const { return sessions_; }

signals:
    void added(int number);
    void changed(int number);
    void notice(int number, const QString& sign, const QString& text);
    void ended(int number);

private:
    int adopt(FileTransferSession* session);

    FileTransferSession::Environment environment_;
    std::map<int, FileTransferSession*> sessions_;
    int next_ = 1;
};

} // namespace telmir
