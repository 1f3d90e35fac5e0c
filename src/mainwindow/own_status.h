#pragma once
#include "core/auto_away.h"

#include <QObject>
#include <QString>
#include <functional>

namespace telmir {

class CoreEngine;

// The user's own presence: the status chosen in the status menu (with the away reply) and
// the automatic away rule, written into the own record and announced to the contacts.
class OwnStatus : public QObject {
    Q_OBJECT
public:
    explicit OwnStatus(CoreEngine& core, QObject* parent = nullptr);

    // The own record's status (offline without the record).
    int status() const;
    // The status command: 0 online, 1 away with the reply text, 2 invisible, 3 offline.
    // Choosing the status in force changes nothing (another reply while away keeps the first).
    void choose(int status, const QString& reply = {});
    // One check of the automatic away rule (keyboard and mouse idle time).
    void checkAutoAway();
    // Whether the rule needs its checks: it is switched on, or its away status is in force.
    bool needsChecks() const;
    // milliseconds since the last key or mouse activity; -1 unknown.
    void setIdleSource(std::function<long long()> idleMilliseconds) { idle_ = std::move(idleMilliseconds); }

signals:
    // A status was chosen or set by the rule: the own information shows anew.
    void changed();

private:
    CoreEngine& core_;
    AutoAway autoAway_;
    std::function<long long()> idle_;
};

} // namespace telmir
