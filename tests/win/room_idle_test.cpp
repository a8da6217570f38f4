// The room window shown and left alone: a poll that brings what is already
// shown and a tick with nothing to count repaint nothing, and every change
// that the user list or the strips show still repaints them.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/controls/glossy_btn.h"
#include "forms/controls/panel.h"
#include "forms/controls/vlist.h"
#include "room/open_room_records.h"
#include "room/room_window.h"
#include "tests/win/room_fixture.h"
#include "tests/win/win_test_util.h"

namespace {

// A room of three users; `extra` goes into the snapshot object after them.
std::string snapshot(const std::string& users, const std::string& extra = "") {
    // The extra text follows the closing bracket of the user list directly, so it has to bring its
    // own leading comma. The cursor is 7 in every snapshot, so two snapshots differ only in what
    // the caller passes.
    return R"({"ok":true,"session":{"role":"guest","avatar":4,"identity":null},"room":{"name":"Idle room",)"
           R"("settings":{"title":"Idle"}},"users":[)" +
           users + "]" + extra + R"(,"cursor":7})";
}

// The first id is the session's own, which makes that entry the user of this window.
const std::string kUsers = R"({"id":"own-session","username":"Guest1","role":"guest"},)"
                           R"({"id":"u2","username":"Lina","role":"guest"},)"
                           R"({"id":"u3","username":"Omar","role":"member"})";

// The tests read the window's update region: settle empties it, a poll or tick follows, and
// whatever is pending then was caused by that step alone.
class RoomIdle : public wintest::RoomFixture {
protected:
    void SetUp() override {
        app::Session session;
        session.sessionId = "own-session";
        session.username = "Guest1";
        session.role = "guest";
        buildRoom(session);
        room->show(SW_SHOWNOACTIVATE);
        poll(snapshot(kUsers));
        // The second, identical poll leaves the room in the state of one that has already taken in
        // this snapshot, so the tests do not measure the first fill.
        poll(snapshot(kUsers));
        settle();
    }
    // Hands the reply straight to the window, without a request or a timer.
    void poll(const std::string& body) { room->onPollReply(app::makeTestReply(200, body)); }
    // Paints what is pending, then forgets any update that is left.
    void settle() {
        // The order matters: the pump lets queued work add its own repaints, UpdateWindow then
        // paints at once, and ValidateRect drops the rest. A region left over would make the next
        // pending() true for the wrong reason.
        wintest::pumpFor(50);
        UpdateWindow(room->hwnd);
        ValidateRect(room->hwnd, nullptr);
    }
    // True when a part of the control waits to be repainted.
    bool pending(const vcl::Ctl* control) const {
        // GetUpdateRect gives the bounding box of all that is waiting, so a control lying between
        // two dirty areas counts as pending too. Passing FALSE keeps the query from erasing the
        // background.
        RECT update = {};
        if (!GetUpdateRect(room->hwnd, &update, FALSE)) return false;
        const RECT shown = control->formRect();
        RECT overlap = {};
        return IntersectRect(&overlap, &update, &shown) != FALSE;
    }
    bool anythingPending() const { return GetUpdateRect(room->hwnd, nullptr, FALSE) != FALSE; }
};

// Nothing is settled between the rounds, so a repaint caused by any poll or tick would still be
// there at the check. The count of 3 at the end shows that the list was quiet while filled.
TEST_F(RoomIdle, AnUnchangedSnapshotAndQuietTicksRepaintNothing) {
    const std::wstring title = room->caption;
    for (int i = 0; i < 3; ++i) {
        poll(snapshot(kUsers));
        tick += app::kRoomTickMs;
        room->tick();
        tick += app::kRoomTickMs;
        room->tick();
        EXPECT_FALSE(anythingPending()) << "round " << i;
    }
    EXPECT_EQ(room->caption, title);
    EXPECT_EQ(room->controls().userList->count, 3);
}

// Each body is sent twice: the first time the list has to repaint because something it shows
// differs from the base snapshot, the second time it must stay still because the same state is
// already shown.
TEST_F(RoomIdle, WhatTheUserListShowsRepaintsIt) {
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"a user renamed", snapshot(R"({"id":"own-session","username":"Guest1","role":"guest"},)"
                                    R"({"id":"u2","username":"Lina2","role":"guest"},)"
                                    R"({"id":"u3","username":"Omar","role":"member"})")},
        {"a user joined", snapshot(kUsers + R"(,{"id":"u4","username":"Maya"})")},
        {"a user left",
         snapshot(R"({"id":"own-session","username":"Guest1"},{"id":"u2","username":"Lina"})")},
        {"a status", snapshot(R"({"id":"own-session","username":"Guest1","role":"guest"},)"
                              R"({"id":"u2","username":"Lina","role":"guest","status":3},)"
                              R"({"id":"u3","username":"Omar","role":"member"})")},
        {"a user takes the floor", snapshot(kUsers, R"(,"voice":{"holderId":"u2","holderName":"Lina"})")},
        {"a user waits for the floor", snapshot(kUsers, R"(,"voice":{"queue":[{"id":"u3"}]})")},
    };
    for (const Case& c : cases) {
        // Builds a new room for each case, so a change is measured against the base snapshot and
        // not against the case before it.
        SetUp();
        poll(c.body);
        EXPECT_TRUE(pending(room->controls().userList)) << c.what;
        settle();
        poll(c.body);
        EXPECT_FALSE(pending(room->controls().userList)) << c.what << ", the same again";
    }
}

// The mark is set to end at 1001000 while the tick count stands at 1000000. The clock then moves
// to exactly 1001000, and the mark has to go at that tick, not one later.
TEST_F(RoomIdle, ATypingMarkThatRunsOutIsTakenOffAtTheNextPoll) {
    app::OpenRoomRecords(*room).typingUntil()["u2"] = tick + 1000;
    poll(snapshot(kUsers));
    EXPECT_TRUE(pending(room->controls().userList)) << "the mark appears";
    settle();
    poll(snapshot(kUsers));
    EXPECT_FALSE(pending(room->controls().userList));
    tick += 1000;
    poll(snapshot(kUsers));
    EXPECT_TRUE(pending(room->controls().userList)) << "the mark runs out";
}

TEST_F(RoomIdle, ASelectionThatGoesRepaintsTheList) {
    // The row of u2 is looked up by id and not taken from its place in the snapshot. If it were
    // missing, the row would end past the last user and the check of the selected id would fail.
    int row = 0;
    while (row < static_cast<int>(room->users().size()) &&
           app::OpenRoomRecords(*room).users()[static_cast<std::size_t>(row)].id != "u2")
        ++row;
    room->controls().userList->setSelected(row, true);
    ASSERT_EQ(room->selectedUserId(), "u2");
    settle();
    poll(snapshot(
        R"({"id":"own-session","username":"Guest1"},{"id":"u3","username":"Omar","role":"member"})"));
    EXPECT_TRUE(room->selectedUserId().empty());
    EXPECT_EQ(room->controls().userList->selected, -1);
    EXPECT_TRUE(pending(room->controls().userList));
}

// The remaining 30 seconds count down with the window's own ticks, without another poll: 1000 ms
// later the caption is 00:29.
TEST_F(RoomIdle, TheTalkStripFollowsTheFloorAndThenStaysStill) {
    const std::string held =
        snapshot(kUsers, R"(,"voice":{"holderId":"u2","holderName":"Lina","remainingSeconds":30})");
    poll(held);
    ASSERT_TRUE(room->controls().PnlReconnect->visible);
    EXPECT_TRUE(room->controls().btnTalking->visible);
    EXPECT_EQ(room->controls().btnTalking->caption, L"00:30");
    settle();
    tick += 1000;
    room->tick();
    EXPECT_EQ(room->controls().btnTalking->caption, L"00:29");
    EXPECT_TRUE(pending(room->controls().btnTalking)) << "the floor time counts down";
    settle();
    // The tick count has not moved since the last tick, so the text would be the same and the
    // strip must not repaint. A snapshot without a voice part then hides the strip.
    room->tick();
    EXPECT_FALSE(pending(room->controls().PnlReconnect)) << "the same second";
    poll(snapshot(kUsers));
    EXPECT_FALSE(room->controls().PnlReconnect->visible);
    EXPECT_FALSE(room->controls().btnTalking->visible);
}

}  // namespace
