#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

namespace telmir {

// Follows a subnet sweep for the user: it runs while the probes go out and for a while after,
// as answers take their time, counting the contacts that answer; then it holds the count for
// a moment before it is idle again. A sweep asked for while one runs is not started again:
// its probes are still going out.
class SweepProgress : public QObject {
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 200;
    static constexpr int AnswerWaitMs = 3000;
    static constexpr int ResultShownMs = 8000;

    enum class State { Idle, Probing, AwaitingAnswers, Done };

    // `sweep` queues the probes; `probesOut` tells whether everything queued has left.
    SweepProgress(std::function<void()> sweep, std::function<bool()> probesOut, QObject* parent = nullptr);

    // How long answers are awaited after the last probe left, and the count shown after.
    void setAnswerWait(int milliseconds) { answerWaitMs_ = milliseconds; }
    void setResultShown(int milliseconds) { resultShownMs_ = milliseconds; }

    // False when a sweep already runs.
    bool start();
    // A contact answered (friend information arrived): counted while the sweep runs.
    void contactFound(const QString& sign);

    State state() const { return state_; }
    bool running() const { return state_ == State::Probing || state_ == State::AwaitingAnswers; }
    int found() const { return int(found_.size()); }
    // What the window shows: empty while idle.
    QString statusText() const;

signals:
    void changed();
    void finished(int found);

private:
    void setState(State state);
    void poll();

    std::function<void()> sweep_;
    std::function<bool()> probesOut_;
    State state_ = State::Idle;
    int answerWaitMs_ = AnswerWaitMs;
    int resultShownMs_ = ResultShownMs;
    QSet<QString> found_; // lower-case signs
    QTimer pollTimer_;
    QTimer phaseTimer_;
};

} // namespace telmir
