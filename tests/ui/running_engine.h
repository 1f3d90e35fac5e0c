/*
 * Base fixture for UI tests that need a live CoreEngine. SetUp points the config location and both
 * folders into a temporary directory, starts the engine on a free UDP port, and redirects the
 * message-box hooks into string lists that a test can inspect. TearDown undoes all of this.
 * Derived fixtures call addContact to fill the contact store and own to read the local user's
 * record.
 */
#pragma once
// A started engine on 127.0.0.1 with a private home, for windows that read its stores. The
// globals a window changes (settings, the reply lists, the folders) are put back afterwards.
#include "codec/share.h"
#include "core/core_engine.h"
#include "mainwindow/message_box_hooks.h"
#include "store/contact_store.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

class RunningEngine : public ::testing::Test {
protected:
    QTemporaryDir home;
    // These copies are made during member initialisation, before SetUp or the test body change the
    // globals, so TearDown puts back the values from before the test.
    Settings savedSettings = settings;
    QStringList savedReplies = autoReplyList;
    QStringList savedQuick = quickReplyList;
    QString savedHome = homeFolder;
    QString savedProgram = programFolder;
    // Declared after home, so it is destroyed before the temporary directory is removed.
    CoreEngine core;
    QStringList errors;   // error boxes: caption|text
    QStringList informed; // information boxes: caption|text
    QStringList asked;    // questions: caption|text
    // The value the okCancel hook returns; a test sets it to false to decline a question.
    bool answer = true;

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        homeFolder = home.path();
        programFolder = QStringLiteral(TELMIR_BIN_DIR);
        initShare("127.0.0.1");
        CoreOptions options;
        options.bindAddress = "127.0.0.1";
        options.portOverride = testsupport::freeUdpPort();
        // A failed start ends SetUp here, before any hook is installed.
        ASSERT_TRUE(core.start(options));
        // Each box is kept as one caption|text string, so a test can compare it with a single
        // literal.
        messageBoxHooks.error = [this](const QString& text, const QString& caption) {
            errors.append(caption + "|" + text);
        };
        messageBoxHooks.information = [this](const QString& text, const QString& caption) {
            informed.append(caption + "|" + text);
        };
        messageBoxHooks.okCancel = [this](const QString& text, const QString& caption) {
            asked.append(caption + "|" + text);
            return answer;
        };
    }
    void TearDown() override
    {
        core.shutdown();
        // The hooks capture this, so they are cleared before the fixture goes away.
        messageBoxHooks = {};
        settings = savedSettings;
        autoReplyList = savedReplies;
        quickReplyList = savedQuick;
        homeFolder = savedHome;
        programFolder = savedProgram;
    }

    // The user id is the lower-cased name, so "Bob" gets "bob", and every contact added here
    // shares one LAN address.
    void addContact(const QString& sign, const QString& name, const QString& group = defaultGroupName)
    {
        core.users().add(sign);
        core.users().modify(sign, [&](ContactRecord& contact) {
            contact.setNickName(name);
            contact.setUserId(name.toLower());
            contact.setGroupName(group);
            contact.setLanIp("127.0.0.5");
        });
    }
    // Returns a copy, so read it again after each change to the store.
    ContactRecord own()
    {
        ContactRecord record;
        core.users().get(ownSign, record);
        return record;
    }
};

} // namespace telmir
