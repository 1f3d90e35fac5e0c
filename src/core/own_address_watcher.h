#pragma once
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace telmir {

// Tells when the machine's IPv4 addresses, links or routes change (a laptop moving between
// networks): the kernel's routing messages on a netlink socket that the event loop watches,
// so waiting costs nothing. A burst of changes (a link coming up, its address, its routes)
// becomes one `changed` once they have settled.
class OwnAddressWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int SettleMilliseconds = 1500;

    explicit OwnAddressWatcher(QObject* parent = nullptr);
    ~OwnAddressWatcher() override;
    // False when the kernel's messages cannot be had: changes then count from the next start.
    bool watching() const { return fd_ >= 0; }

signals:
    void changed();

private:
    void drain();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer settle_;
};

} // namespace telmir
