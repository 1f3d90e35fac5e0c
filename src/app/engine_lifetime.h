#pragma once
#include "app/command_line.h"
#include "core/core_engine.h"

#include <QString>
#include <QStringList>

namespace telmir {

// The engine's life, the same for both front ends: start-up with the user's data in place
// before any datagram is analysed and the user announced online; at the end the offline
// announcement, the shutdown in its one safe order, and the run's log.
class EngineLifetime {
public:
    EngineLifetime() = default;
    ~EngineLifetime() { finish(); }

    // False when the engine cannot start; `error` then holds the start-up failure message
    // followed by its cause, on two lines.
    bool start(const CommandLine& line, QString& error);
    CoreEngine& core() { return core_; }
    // Idempotent. False when a file of the user's data could not be written at the end (or
    // stayed unwritten since a failure during the run): what it should hold is lost.
    bool finish();
    // The files whose last write failed.
    QStringList unwrittenFiles() const { return unwritten_; }

    EngineLifetime(const EngineLifetime&) = delete;
    EngineLifetime& operator=(const EngineLifetime&) = delete;

private:
    CoreEngine core_;
    bool started_ = false;
    bool finished_ = false;
    QStringList unwritten_;
};

// The start-up failure text ("应用程序无法启动，初始化失败。").
QString startFailureText();

} // namespace telmir
