#pragma once
#include "codec/share.h"

#include <QEvent>
#include <QObject>
#include <exception>

namespace telmir {

// The application object of either front end. An error that escapes an event handler is not
// shown to the user: it goes into the program log with its time, and the program goes on.
template <class Application> class LoggingApplication : public Application {
public:
    using Application::Application;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return Application::notify(receiver, event);
        } catch (const std::exception& error) {
            writeLog(QString::fromUtf8(error.what()));
        } catch (...) {
            writeLog(QStringLiteral("unknown error"));
        }
        return false;
    }
};

} // namespace telmir
