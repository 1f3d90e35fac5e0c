#pragma once
#include "core/handler_context.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace telmir {

class ImageCache;
class PictureDownloader;
class PictureGrants;

// Serves the pictures of this user to the contacts that ask for them, whatever window is open
// or was restarted: a contact may fetch a picture that was sent to it (PictureGrants) and the
// user's own avatar; any other request goes unanswered (logged). Each asking contact gets a
// serving channel of its own, closed after a quiet minute; at most MaxServers at once.
// User-interface thread.
class PictureServer : public QObject {
public:
    static constexpr int MaxServers = 16;
    static constexpr int IdleMs = 60000;

    PictureServer(const HandlerContext& context, ImageCache& cache, PictureGrants& grants, QString imagesFolder,
                  QString bindAddress, QObject* parent = nullptr);
    ~PictureServer() override;

    // A contact's picture request (1004/20024 as text).
    void serve(const QString& recordText);
    // Whether the contact may have the picture: sent to it, or the own avatar.
    bool allowed(const QString& sign, const QString& name) const;
    int serverCount() const { return int(servers_.size()); }

private:
    struct Server {
        QString address;
        std::unique_ptr<PictureDownloader> channel;
        std::unique_ptr<QTimer> idle;
    };
    Server* serverFor(const QString& sign, const QString& address);
    void retire(const QString& key);

    HandlerContext context_;
    ImageCache& cache_;
    PictureGrants& grants_;
    QString imagesFolder_;
    QString bindAddress_;
    QHash<QString, std::shared_ptr<Server>> servers_; // by lower-case sign
};

} // namespace telmir
