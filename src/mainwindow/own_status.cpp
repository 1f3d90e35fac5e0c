/*
 * Presence is read from and changed through the own record in users() under ownSign. choose
 * applies a status picked by the user, and checkAutoAway lets AutoAway decide from the idle time;
 * both hand the status to CoreEngine and emit changed. Switching to away first stores the reply in
 * settings and publishes it. Without the own record, choose and checkAutoAway return early.
 */
#include "own_status.h"

#include "codec/share.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "store/contact_store.h"
#include "store/settings_saver.h"

namespace telmir {

OwnStatus::OwnStatus(CoreEngine& core, QObject* parent) : QObject(parent), core_(core) { }

int OwnStatus::status() const
{
    ContactRecord own;
    return users().get(ownSign, own) ? own.status() : int(StatusOffline);
}

void OwnStatus::choose(int status, const QString& reply)
{
    ContactRecord own;
    if (!users().get(ownSign, own))
        return;
    if (status != own.status()) {
        if (status == StatusAway) {
            settings.revertmsg = reply;
            core_.publishSettings();
            noteSettingsChanged();
        }
        core_.changeOwnStatus(status);
    }
    emit changed(); // also when nothing changed: the menu shows the status in force again
}

bool OwnStatus::needsChecks() const { return settings.allow_auto_status || autoAway_.active(); }

void OwnStatus::checkAutoAway()
{
    if (!needsChecks())
        return;
    ContactRecord own;
    if (!users().get(ownSign, own))
        return;
    // Without an idle source idle is -1, which never counts as idle. Example: status_outtime 5
    // gives 300000 ms, so idle 300001 counts.
    const long long idle = idle_ ? idle_() : -1;
    const bool isIdle = settings.allow_auto_status && idle >= 0 && idle > qint64(settings.status_outtime) * 60 * 1000;
    if (const auto status = autoAway_.check(isIdle, own.status(), settings.auto_status)) {
        core_.changeOwnStatus(*status);
        emit changed();
    }
}

} // namespace telmir
