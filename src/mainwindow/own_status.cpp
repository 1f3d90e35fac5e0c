#include "own_status.h"

#include "codec/share.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "store/contact_store.h"

namespace telmir {

OwnStatus::OwnStatus(Tudpcore& core, QObject* parent) : QObject(parent), core_(core) {}

int OwnStatus::status() const
{
    TContactRecord own;
    return Users().Get(OwnSign, own) ? own.Status() : int(StatusOffline);
}

void OwnStatus::choose(int status, const QString& reply)
{
    TContactRecord own;
    if (!Users().Get(OwnSign, own))
        return;
    if (status != own.Status()) {
        if (status == StatusAway) {
            Settings.revertmsg = reply;
            core_.PublishSettings();
        }
        core_.ChangeOwnStatus(status);
    }
    emit changed(); // also when nothing changed: the menu shows the status in force again
}

bool OwnStatus::needsChecks() const { return Settings.allow_auto_status || autoAway_.Active(); }

void OwnStatus::checkAutoAway()
{
    if (!needsChecks())
        return;
    TContactRecord own;
    if (!Users().Get(OwnSign, own))
        return;
    const long long idle = idle_ ? idle_() : -1;
    const bool isIdle = Settings.allow_auto_status && idle >= 0 && idle > qint64(Settings.status_outtime) * 60 * 1000;
    if (const auto status = autoAway_.Check(isIdle, own.Status(), Settings.auto_status)) {
        core_.ChangeOwnStatus(*status);
        emit changed();
    }
}

} // namespace telmir
