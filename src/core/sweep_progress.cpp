/*
 * Moves through Idle, Probing, AwaitingAnswers and Done. start runs the sweep and polls every
 * PollIntervalMs until probesOut says everything left. phaseTimer_ then waits answerWaitMs_ before
 * Done and resultShownMs_ before Idle. With the defaults, finished comes 3 to 3.2 s after the last
 * probe left, and the state is idle 8 s later.
 */
#include "sweep_progress.h"

namespace telmir {

SweepProgress::SweepProgress(std::function<void()> sweep, std::function<bool()> probesOut, QObject* parent)
    : QObject(parent), sweep_(std::move(sweep)), probesOut_(std::move(probesOut))
{
    pollTimer_.setInterval(PollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &SweepProgress::poll);
    phaseTimer_.setSingleShot(true);
    connect(&phaseTimer_, &QTimer::timeout, this, [this] {
        if (state_ == State::AwaitingAnswers) {
            setState(State::Done);
            emit finished(found());
            phaseTimer_.start(resultShownMs_);
        } else if (state_ == State::Done) {
            setState(State::Idle);
        }
    });
}

bool SweepProgress::start()
{
    if (running())
        return false;
    found_.clear();
    // A restart during Done cuts the shown result short, so the old timer cannot make the new
    // sweep idle.
    phaseTimer_.stop();
    setState(State::Probing);
    if (sweep_)
        sweep_();
    pollTimer_.start();
    return true;
}

void SweepProgress::poll()
{
    // Without a probesOut callback the first poll moves on at once.
    if (state_ != State::Probing || (probesOut_ && !probesOut_()))
        return;
    pollTimer_.stop();
    setState(State::AwaitingAnswers);
    phaseTimer_.start(answerWaitMs_);
}

void SweepProgress::contactFound(const QString& sign)
{
    if (!running() || sign.isEmpty())
        return;
    const qsizetype before = found_.size();
    // Lower-casing makes a sign heard twice in different case count once; changed is emitted only
    // for a new sign.
    found_.insert(sign.toLower());
    if (found_.size() != before)
        emit changed();
}

QString SweepProgress::statusText() const
{
    switch (state_) {
    case State::Probing:
    case State::AwaitingAnswers:
        return found_.isEmpty() ? QStringLiteral("正在搜索联系人...")
                                : QStringLiteral("正在搜索联系人... 已找到 %1 个").arg(found_.size());
    case State::Done:
        return QStringLiteral("搜索完毕，找到 %1 个联系人").arg(found_.size());
    case State::Idle:
        break;
    }
    return {};
}

void SweepProgress::setState(State state)
{
    state_ = state;
    emit changed();
}

} // namespace telmir
