#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace telmir {

// SIGTERM, SIGINT and SIGHUP (a logout without a session manager, Ctrl+C, a closed terminal)
// end the program in order, with the offline announcement and the saving, instead of killing
// it. The handler only writes a byte; `end` runs on the event loop. A second signal, once the
// first is being handled, has its usual effect; a signal ignored at start (nohup) stays ignored.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> end, QObject* parent = nullptr);
    ~TerminationSignals() override; // the handlers of before again

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void received();

    std::function<void()> end_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace telmir
