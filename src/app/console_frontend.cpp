#include "console_frontend.h"

#include "codec/share.h"
#include "core/event_codes.h"
#include "core/presence_model.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "store/contact_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

TConsoleFrontEnd::TConsoleFrontEnd(Tudpcore& core, QObject* parent)
    : QObject(parent), core_(core),
      sweep_([&core] { core.SweepSubnets(); }, [&core] { return core.FlushOutgoing(std::chrono::milliseconds(0)); }),
      sessions_(core.Context())
{
    connect(&sweep_, &telmir::SweepProgress::finished, this,
            [](int found) { Print(QStringLiteral("Sweep finished: %1 contact(s) answered.").arg(found)); });
    AddCommands();
    AddContactCommands();
    AddChatCommands();
    Services.FrontEnd = this;
    mainSubscription_ = core_.Events().Subscribe(tcMain, {}, [this](const TEventData& data) { OnMainEvent(data); });
    allSubscription_ = core_.Events().Subscribe(tcAll, {}, [this](const TEventData& data) { OnAllEvent(data); });
}

TConsoleFrontEnd::~TConsoleFrontEnd()
{
    CloseChat();
    if (Services.FrontEnd == this)
        Services.FrontEnd = nullptr;
    if (Services.Events) {
        Services.Events->Unsubscribe(mainSubscription_);
        Services.Events->Unsubscribe(allSubscription_);
    }
}

void TConsoleFrontEnd::Print(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void TConsoleFrontEnd::AddCommand(const QString& name, const QString& arguments, const QString& help,
                                  std::function<void(const QStringList&, const QString&)> run)
{
    commands_[name] = TCommand{arguments, help, std::move(run)};
}

void TConsoleFrontEnd::AddCommands()
{
    AddCommand("/help", "", "list the commands", [this](const QStringList&, const QString&) {
        for (const auto& [name, command] : commands_) {
            const QString usage = command.Arguments.isEmpty() ? name : name + QLatin1Char(' ') + command.Arguments;
            Print(QStringLiteral("  %1  %2").arg(usage, -30).arg(command.Help));
        }
    });
    AddCommand("/sweep", "", "look for peers on every subnet of the subnet list",
               [this](const QStringList&, const QString&) {
                   if (sweep_.running()) {
                       Print(QStringLiteral("A sweep is running already."));
                       return;
                   }
                   Print(QStringLiteral("Sweeping %1 ...").arg(SubnetList.join(QStringLiteral(", "))));
                   sweep_.start();
               });
    AddCommand("/wait", "<milliseconds>", "hold the following commands back for a while",
               [this](const QStringList& arguments, const QString&) {
                   bool ok = false;
                   const int milliseconds = arguments.value(0).toInt(&ok);
                   if (!ok || milliseconds < 0) {
                       Print(QStringLiteral("Usage: /wait <milliseconds>"));
                       return;
                   }
                   waiting_ = true;
                   QTimer::singleShot(milliseconds, this, [this] {
                       waiting_ = false;
                       RunNext();
                   });
               });
    AddCommand("/quit", "", "announce offline, save and end", [this](const QStringList&, const QString&) { Quit(); });
}

void TConsoleFrontEnd::Execute(const QString& text)
{
    const QString line = text.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return;
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const QString name = line.left(space < 0 ? line.size() : space).toLower();
    const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    const auto found = commands_.find(name);
    if (found == commands_.end()) {
        Print(QStringLiteral("Unknown command \"%1\"; /help lists the commands.").arg(name));
        return;
    }
    found->second.Run(rest.split(QLatin1Char(' '), Qt::SkipEmptyParts), rest);
}

void TConsoleFrontEnd::RunNext()
{
    while (!waiting_ && !quitting_ && !pending_.isEmpty())
        Execute(pending_.takeFirst());
    if (!waiting_ && pending_.isEmpty() && inputEnded_)
        Quit();
}

void TConsoleFrontEnd::Quit()
{
    if (quitting_)
        return;
    quitting_ = true;
    CloseChat();
    // The offline announcement and the saving follow when the engine ends.
    Print(QStringLiteral("Bye."));
    emit QuitRequested();
}

void TConsoleFrontEnd::Start(const QString& scriptPath)
{
    if (!scriptPath.isEmpty()) {
        QFile script(scriptPath);
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
            Print(QStringLiteral("Cannot read the script \"%1\": %2").arg(scriptPath, script.errorString()));
        else
            pending_ = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));
    }
    TContactRecord own;
    Users().Get(OwnSign, own);
    Print(QStringLiteral("Telmir: %1 (%2) on %3, port %4, sign %5. Type /help for the commands.")
              .arg(own.NickName(), own.UserId(), LocalAddress)
              .arg(core_.CorePort())
              .arg(OwnSign));
    QMetaObject::invokeMethod(this, [this] { RunNext(); }, Qt::QueuedConnection);

    // Standard input is read on a thread of its own; each line is run on this thread.
    QPointer<TConsoleFrontEnd> self(this);
    std::thread([self] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(qApp, [self, text] {
                if (self) {
                    self->pending_.append(text);
                    self->RunNext();
                }
            });
        }
        QMetaObject::invokeMethod(qApp, [self] {
            if (self) {
                self->inputEnded_ = true;
                self->RunNext();
            }
        });
    }).detach();
}
