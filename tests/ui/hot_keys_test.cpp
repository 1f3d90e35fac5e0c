// Global hot keys: the key table, the decoding of stored values, the item list with its
// registration rules, the events the two configured keys raise, and real X11 grabs.
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/hotkey_values.h"
#include "core/service_registry.h"
#include "codec/share.h"
#include "mainwindow/desktop_hot_keys.h"
#include "mainwindow/global_hot_keys.h"
#include "mainwindow/x11_key_grabber.h"
#include "support/test_support.h"
#include "fake_hot_key_backend.h"
#include "x11_test_client.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace telmir {

namespace {

// keyIndex turns a virtual key code into its table index and gives 0 for codes the table lacks;
// hotKeyCode goes the other way and gives 0 for index 0 and for 103, one past the last entry.
TEST(HotKeyValues, KeyTableMapsIndicesToVirtualKeys)
{
    EXPECT_EQ(keyIndex(65), 34); // A
    EXPECT_EQ(keyIndex(3), 1);
    EXPECT_EQ(keyIndex(93), 102); // Applications, the last entry
    // 200 lies beyond the table, so it has no index.
    EXPECT_EQ(keyIndex(200), 0);
    EXPECT_EQ(keyIndex(0), 0);
    EXPECT_EQ(keyIndex(42), 0); // a gap in the table
    EXPECT_EQ(hotKeyCode(0), 0);
    EXPECT_EQ(hotKeyCode(103), 0);
    std::set<int> codes;
    // Index 0 is the empty entry, so the round trip starts at 1: each index maps to a code that
    // maps back to it and for which X11 has a keysym.
    for (int index = 1; index < HotKeyTableSize; ++index) {
        codes.insert(hotKeyCode(index));
        EXPECT_EQ(keyIndex(hotKeyCode(index)), index);
        EXPECT_NE(X11KeyGrabber::keySymOfVirtualKey(hotKeyCode(index)), 0UL) << hotKeyCode(index);
    }
    // HotKeyTableSize - 1 distinct codes show that no two indices share a virtual key.
    EXPECT_EQ(codes.size(), std::size_t(HotKeyTableSize - 1));
}

// A stored value adds 16384 for Ctrl and 32768 for Alt to the virtual key code. Decoding splits
// these apart, so 16384 + 32768 + 65 gives Ctrl|Alt with key 65.
TEST(HotKeyValues, StoredValuesDecodeByThresholds)
{
    struct Case {
        int value;
        std::optional<HotKeyValue> expected;
    };
    const Case cases[] = {
        {16384 + 65, HotKeyValue {hkCtrl, 65}},
        {32768 + 65, HotKeyValue {hkAlt, 65}},
        {16384 + 32768 + 65, HotKeyValue {std::uint8_t(hkCtrl | hkAlt), 65}},
        {65, HotKeyValue {0, 65}},
        {16384 + 48, HotKeyValue {hkCtrl, 48}},
        {32768 + 57, HotKeyValue {hkAlt, 57}},
        {16384 + 90, HotKeyValue {hkCtrl, 90}},
        {16384, std::nullopt}, // Ctrl with no key
        {0, HotKeyValue {0, 0}},
    };
    // Ctrl with key 0 decodes to nullopt, while a value of 0 decodes to no modifiers and no key,
    // so a modifier without a key is rejected but a bare 0 is not.
    for (const Case& c : cases)
        EXPECT_EQ(decodeHotKeyValue(c.value), c.expected) << c.value;
}

// GlobalHotKeys owns the FakeBackend, and backend keeps a raw pointer to it for pressing keys. log
// is declared first, so it is destroyed after keys, whose destruction still writes unregistrations
// to it.
struct HotKeyItemsTest : ::testing::Test {
    HotKeyItemsTest()
    {
        auto owned = std::make_unique<FakeBackend>(log);
        backend = owned.get();
        keys = std::make_unique<GlobalHotKeys>(std::move(owned));
    }
    DesktopLog log;
    FakeBackend* backend;
    std::unique_ptr<GlobalHotKeys> keys;
};

// Log entries read "+item:modifiers:virtual key". So "+0:2:65" is item 0 with hkCtrl (written as
// 2) on key 65, and "+1:4:66" is item 1 with hkAlt; "-n" unregisters item n.
TEST_F(HotKeyItemsTest, ItemsRegisterOnlyWhileActive)
{
    keys->addItem(hkCtrl, keyIndex(65), "first");
    // While inactive, adding an item only lists it.
    EXPECT_TRUE(log.calls.empty());
    keys->addItem(hkAlt, keyIndex(66), "second");
    // Activating registers the listed items in list order.
    keys->setActive(true);
    EXPECT_EQ(log.calls, (std::vector<std::string> {"+0:2:65", "+1:4:66"}));
    // An item added while active registers at once and reports registered = 1.
    const HotKeyItem third = keys->addItem(hkShift, keyIndex(67), "third");
    EXPECT_EQ(third.registered, 1);
    EXPECT_EQ(log.registered, (std::set<int> {0, 1, 2}));

    // clearItems unregisters everything and empties the list.
    keys->clearItems();
    EXPECT_TRUE(log.registered.empty());
    EXPECT_EQ(keys->count(), 0);
}

TEST_F(HotKeyItemsTest, ARefusedCombinationStaysListedAndNoKeyNeverReachesTheDesktop)
{
    // The backend refuses any combination on virtual key 66.
    log.refused = {66};
    keys->setActive(true);
    // The refused item keeps index 0 in the list with registered = 0.
    EXPECT_EQ(keys->addItem(hkCtrl, keyIndex(66), "taken").registered, 0);
    // Key index 0 is not passed to the backend: the log has no entry for item 1.
    EXPECT_EQ(keys->addItem(hkCtrl, 0, "nothing").registered, 0);
    EXPECT_EQ(keys->addItem(hkCtrl, keyIndex(67), "free").registered, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string> {"+0:2:66", "+2:2:67"}));
    HotKeyItem item;
    ASSERT_TRUE(keys->getItem(1, item));
    EXPECT_EQ(item.name, QStringLiteral("nothing"));
    // Three items were added, so index 3 is out of range.
    EXPECT_FALSE(keys->getItem(3, item));

    // Only registered items are unregistered; going inactive leaves nothing behind.
    log.calls.clear();
    // Going inactive unregisters item 2 alone, since the other two were not registered.
    keys->setActive(false);
    EXPECT_EQ(log.calls, (std::vector<std::string> {"-2"}));
    // Reactivating brings back item 2 only: key 66 is still refused and item 1 has no key.
    keys->setActive(true);
    EXPECT_EQ(log.registered, (std::set<int> {2}));
    // Destroying GlobalHotKeys unregisters what is left.
    keys.reset(); // destruction leaves nothing registered
    EXPECT_TRUE(log.registered.empty());
}

TEST_F(HotKeyItemsTest, APressReportsTheItemIndex)
{
    keys->addItem(hkCtrl, keyIndex(65), "a");
    keys->addItem(hkCtrl, keyIndex(66), "b");
    keys->setActive(true);
    std::vector<int> pressed;
    keys->onHotKey = [&](int index) { pressed.push_back(index); };
    backend->pressed(1);
    // An index with no item is not reported.
    backend->pressed(7); // no such item
    EXPECT_EQ(pressed, std::vector<int> {1});
}

// services.events and settings are globals, so the test sets them here and resets both at its end.
TEST(DesktopHotKeys, TheConfiguredKeysRaiseTheirMainWindowEvents)
{
    EventBus events;
    services.events = &events;
    std::vector<int> received;
    // received collects the codes of events for the main window class tcMain.
    auto subscription = events.subscribe(tcMain, {}, [&](const Event& data) { received.push_back(data.code); });
    events.setStatus(true);

    DesktopLog log;
    auto owned = std::make_unique<FakeBackend>(log);
    FakeBackend* backend = owned.get();
    GlobalHotKeys keys(std::move(owned));
    keys.setActive(true);
    // The same encoding as above: Ctrl and Alt added to key 90.
    settings.systemkey = 16384 + 32768 + 90; // Ctrl+Alt+Z
    settings.bosskey = 32768 + 66;           // Alt+B
    // registerHotKeys replaces the existing items: "old" is gone and the two configured keys take
    // indices 0 and 1.
    keys.addItem(hkCtrl, keyIndex(65), "old");
    registerHotKeys(keys);
    ASSERT_EQ(keys.count(), 2);
    EXPECT_EQ(log.registered, (std::set<int> {0, 1}));
    HotKeyItem item;
    // Item 0 is the system key, so its modifiers and key come from settings.systemkey.
    keys.getItem(0, item);
    EXPECT_EQ(item.name, QStringLiteral("systemhot_key"));
    EXPECT_EQ(item.modifiers, hkCtrl | hkAlt);
    EXPECT_EQ(item.key, keyIndex(90));

    // sysHotKeyHotKey turns the pressed index into an event: index 1 (the boss key) gives
    // evBossKey and index 0 gives evShowMain, in press order.
    keys.onHotKey = [&](int index) { sysHotKeyHotKey(keys, index); };
    backend->pressed(1);
    backend->pressed(0);
    // The events reach the subscriber through the bus, hence the wait.
    ASSERT_TRUE(testsupport::waitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<int> {evBossKey, evShowMain}));

    // 16384 alone decodes to nullopt, so only the boss key is registered.
    settings.systemkey = 16384; // Ctrl alone registers nothing
    registerHotKeys(keys);
    EXPECT_EQ(keys.count(), 1);
    events.unsubscribe(subscription);
    services.events = nullptr;
    settings = Settings();
}

// The real desktop: an X server is needed (run under Xvfb); skipped without one.
TEST(X11HotKeys, GrabsFireOnPressAndATakenCombinationIsRefused)
{
    X11TestClient other;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !other.open())
        GTEST_SKIP() << "no X server";
    constexpr std::uint8_t CtrlAlt = hkCtrl | hkAlt;
    X11KeyGrabber grabber;
    // Grab id 0 takes Ctrl+Alt with virtual key 75.
    ASSERT_TRUE(grabber.grab(0, CtrlAlt, 75)); // Ctrl+Alt+K (not a function key: the server may take Ctrl+Alt+Fn)
    other.type(CtrlAlt, 75);
    // The same key with Ctrl alone must not be reported.
    other.type(hkCtrl, 75); // other modifiers: not ours
    std::vector<int> seen;
    // Waits up to ten seconds for the first press to come back from the server.
    testsupport::waitFor(
        [&] {
            for (int id : grabber.takePresses())
                seen.push_back(id);
            return !seen.empty();
        },
        std::chrono::seconds(10));
    // A further 300 ms pause gives a wrong second press time to arrive before the final count.
    testsupport::waitFor([] { return false; }, std::chrono::milliseconds(300)); // a stray second press would show
    for (int id : grabber.takePresses())
        seen.push_back(id);
    EXPECT_EQ(seen, std::vector<int> {0});

    // Another client holds Ctrl+Alt on 76 first, so our grab fails and the count stays at 1.
    ASSERT_TRUE(other.holdGrab(CtrlAlt, 76)); // Ctrl+Alt+L belongs to another client
    EXPECT_FALSE(grabber.grab(1, CtrlAlt, 76));
    EXPECT_EQ(grabber.grabCount(), 1);
    // Ungrabbing id 0 leaves no grabs.
    grabber.ungrab(0);
    EXPECT_EQ(grabber.grabCount(), 0);
    // released: another grabber may take it now.
    X11KeyGrabber again;
    EXPECT_TRUE(again.grab(0, CtrlAlt, 75));
}

} // namespace

} // namespace telmir
