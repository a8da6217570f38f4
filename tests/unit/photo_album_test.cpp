// The profile window's album without a window: data URLs, thumbnail sizes,
// the grid's arithmetic, album replies, downloads three at a time, the
// comment rule and the request bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "profile/photo_album.h"
#include "profile/profile_images.h"
#include "profile/up_grid_math.h"
#include "room/room_api.h"

namespace {

// A failed parse is recorded but does not end the test: EXPECT_TRUE lets the caller go on with
// whatever parseJson left in value. The streamed text shows which input was refused.
app::JsonValue parsed(const std::string& text) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(text, value)) << text;
    return value;
}

// Takes ints because values above 127, such as 0x89, would be a narrowing error in a list of
// signed chars. Appending one char at a time also keeps zero bytes, where a plain literal would
// end.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

struct DataUrlCase {
    std::string body;
    const char* expected;
};

// A bare signature is not enough: the 8 PNG bytes give an empty result and the same bytes plus one
// give a URL, as do 7 GIF bytes against 6 and 4 JPEG bytes against 3. The lengths also cover
// Base64 padding: 9 bytes fill 12 characters exactly, while 4 bytes need "==".
TEST(ImageDataUrl, TellsTheTypeFromTheFirstBytes) {
    const std::string png = bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    const DataUrlCase cases[] = {
        {"abc", ""},
        {"", ""},
        {png, ""},
        {png + "x", "data:image/png;base64,iVBORw0KGgp4"},
        {bytes({0xFF, 0xD8, 0xFF, 0xE0}), "data:image/jpeg;base64,/9j/4A=="},
        {bytes({0xFF, 0xD8, 0xFF}), ""},
        {"GIF89a", ""},
        {"GIF89a!", "data:image/gif;base64,R0lGODlhIQ=="},
        {"RIFF\x10\x00\x00\x00WEBPVP8 ", ""},
        {"BM\x3A\x00\x00\x00\x00\x00", ""},
    };
    for (const DataUrlCase& c : cases) EXPECT_EQ(app::imageDataUrl(c.body), c.expected) << c.body;
}

TEST(ImageDataUrl, BodiesAboveEightMebibytesAreNotConverted) {
    std::string body(app::kMaxDataUrlBytes, 'x');
    body[0] = static_cast<char>(0xFF);
    body[1] = static_cast<char>(0xD8);
    const std::string url = app::imageDataUrl(body);
    // Base64 writes four characters for each started group of three bytes, hence (n + 2) / 3 * 4;
    // 4 bytes, for example, give 8 characters.
    EXPECT_EQ(url.size(), std::string("data:image/jpeg;base64,").size() + (body.size() + 2) / 3 * 4);
    // The limit is inclusive: a body of exactly kMaxDataUrlBytes was converted above, and one more
    // byte yields the empty string.
    body += 'x';
    EXPECT_EQ(app::imageDataUrl(body), "");
}

// Three cells of 167 take 501 pixels, so a width of 600 leaves (600 - 501) / 2 = 49 on each side,
// and a narrower window gets 0 instead of a negative margin. 13 items need 5 rows, 5 * 167 + 8 =
// 843. A hit is row * 3 + column, with the row taken from y + scroll - 4. The point in row 4,
// column 2 would be index 14, which is past 13 items and gives -1.
TEST(GridMath, CellsOfThreeColumnsCentred) {
    EXPECT_EQ(app::gridMargin(600), 49);
    EXPECT_EQ(app::gridMargin(400), 0);
    EXPECT_EQ(app::gridContentHeight(13), 843);
    EXPECT_EQ(app::gridContentHeight(0), 8);
    struct Case {
        int x, y, scroll, count, index;
    } cases[] = {
        {49 + 166, 10, 0, 13, 0}, {49 + 167, 10, 0, 13, 1}, {48, 10, 0, 13, -1},     {49 + 501, 10, 0, 13, -1},
        {60, 3, 0, 13, -1},       {60, 4, 0, 13, 0},        {60, 4 + 167, 0, 13, 3}, {60, 4, 167, 13, 3},
        {49 + 400, 4 + 4 * 167, 0, 13, -1}, {60, 10, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::gridHitTest(c.x, c.y, c.scroll, 600, c.count), c.index) << c.x << "," << c.y;
}

// The reply decides the order and the membership: "gone" is dropped, "b" starts fresh, and "a"
// keeps its picture although its place in the list changed. The entry without an id and the bare
// number 7 are passed over without failing the rest.
TEST(MergeAlbum, KeepsDownloadedPicturesAndSkipsItemsWithoutId) {
    std::vector<app::PhotoItem> old(2);
    old[0].id = "a";
    old[0].dataUrl = "data:image/png;base64,AA";
    old[0].done = true;
    // A made-up address that the test compares but does not read through, so no bitmap is needed
    // to see where the pointer goes.
    auto* marker = reinterpret_cast<vcl::Bitmap*>(0x1000);
    old[0].thumbnail = marker;
    old[1].id = "gone";
    const app::JsonValue reply = parsed(
        R"({"album":[{"id":"b","caption":"B","createdAt":"t","mediaUrl":"/b"},{"caption":"no id"},7,)"
        R"({"id":"a","caption":"A","mediaUrl":"/a"}]})");
    std::vector<app::PhotoItem> album = app::mergeAlbum(old, reply.find("album"));
    ASSERT_EQ(album.size(), 2u);
    EXPECT_EQ(album[0].id, "b");
    EXPECT_EQ(album[0].createdAt, "t");
    EXPECT_FALSE(album[0].done);
    EXPECT_EQ(album[1].id, "a");
    EXPECT_EQ(album[1].thumbnail, marker);
    EXPECT_EQ(album[1].dataUrl, "data:image/png;base64,AA");
    EXPECT_TRUE(album[1].done);
    // The thumbnail moves instead of being copied. If both lists kept the pointer, two items would
    // refer to one bitmap after the merge.
    EXPECT_EQ(old[0].thumbnail, nullptr);
    EXPECT_TRUE(app::mergeAlbum(old, nullptr).empty());
}

// takeDownloads marks the items it hands out as loading and raises inFlight itself; the test plays
// the replies by undoing both. Order follows the album, so the first batch is 0, 2, 3, because
// item 1 has no address.
TEST(TakeDownloads, ThreeAtATimeEachReplyStartsTheNext) {
    std::vector<app::PhotoItem> album(10);
    for (std::size_t i = 0; i < album.size(); ++i) {
        album[i].id = std::to_string(i);
        album[i].mediaUrl = "/m/" + album[i].id;
    }
    album[1].mediaUrl.clear();
    int inFlight = 0;
    EXPECT_EQ(app::takeDownloads(album, inFlight), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(inFlight, 3);
    EXPECT_TRUE(app::takeDownloads(album, inFlight).empty());
    int finished = 0;
    // The cap of 20 rounds ends the test even if inFlight failed to fall; nine rounds are enough
    // for nine pictures.
    for (int round = 0; round < 20 && inFlight > 0; ++round) {
        for (app::PhotoItem& item : album)
            if (item.loading) {
                item.loading = false;
                item.done = true;
                --inFlight;
                ++finished;
                // Finishing one item per round frees one slot, which is why the next call may
                // return at most one index.
                break;
            }
        const std::vector<int> next = app::takeDownloads(album, inFlight);
        EXPECT_LE(next.size(), 1u);
        EXPECT_LE(inFlight, app::kMaxPictureDownloads);
    }
    // Nine of the ten finish. The item without an address is neither loaded nor marked done, and
    // it does not hold up the others.
    EXPECT_EQ(finished, 9);
    EXPECT_FALSE(album[1].done);
}

// The limit applies after trimming, so 4000 letters between blanks and a line break still pass,
// while text of blanks alone is refused. It counts bytes, not characters: 2001 Arabic letters of
// two bytes each make 4002 and are refused.
TEST(CommentToPost, TrimmedAndAtMostFourThousandBytes) {
    std::string out;
    EXPECT_TRUE(app::commentToPost(std::string(4000, 'a'), out));
    EXPECT_EQ(out.size(), 4000u);
    EXPECT_FALSE(app::commentToPost(std::string(4001, 'a'), out));
    EXPECT_TRUE(app::commentToPost("  " + std::string(4000, 'a') + "\r\n", out));
    EXPECT_FALSE(app::commentToPost(" \t \r\n", out));
    EXPECT_TRUE(app::commentToPost(" A real comment ", out));
    EXPECT_EQ(out, "A real comment");
    std::string arabic;
    for (int i = 0; i < 2001; ++i) arabic += "\xD8\xB9";
    EXPECT_FALSE(app::commentToPost(arabic, out));
}

// The bodies are compared as whole strings, so a changed member order fails even though the JSON
// would mean the same. An empty commentId is still written, whereas a report on a user leaves
// photoId out altogether.
TEST(ProfileBodies, FixedMemberOrder) {
    app::PhotoCommentChange change{"Nour", "p1", "hi", ""};
    EXPECT_EQ(app::photoCommentBody("s", change),
              R"({"sessionId":"s","username":"Nour","photoId":"p1","text":"hi","commentId":""})");
    app::ReportTarget user{"user", "u1", "Nour", ""};
    EXPECT_EQ(app::reportBody("s", user), R"({"sessionId":"s","type":"user","targetUserId":"u1","targetUsername":"Nour"})");
    app::ReportTarget photo{"photo", "u1", "Nour", "p9"};
    EXPECT_EQ(app::reportBody("s", photo),
              R"({"sessionId":"s","type":"photo","targetUserId":"u1","targetUsername":"Nour","photoId":"p9"})");
}

}  // namespace
