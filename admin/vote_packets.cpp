/*
 * Builds, reads and checks vote packets and tallies the answers. A question or result is a tag,
 * the asker's id and the texts joined by the separator; parseVotePacket splits it again and tells
 * the two apart by the number of fields. The builders check nothing, so the texts should pass
 * refusedVoteChar first: a separator inside one would shift the fields after it. Answers change
 * only the VoteTally that the caller passes to countVoteAnswer.
 */
#include "admin/vote_packets.h"

#include <algorithm>
#include <cstdint>

namespace app {
namespace {

constexpr wchar_t kSeparator[] = L"^;";
constexpr wchar_t kQuestionTag[] = L"VTMG";
constexpr wchar_t kAnswerTag[] = L"VTRT";
constexpr wchar_t kAdminsOnly[] = L"%AO%";

std::wstring makeAllowedChars() {
    struct Range {
        wchar_t first, last;
    };
    // Both ends of a range are included. "^" (0x5E) and ";" (0x3B) fall in gaps, which keeps the
    // field separator out of the texts. "%" is allowed, since the administrators' mark is looked
    // for in the id field only.
    static const Range kRanges[] = {
        {0x20, 0x21},   {0x23, 0x25},     {0x28, 0x2E},     {0x30, 0x3A},     {0x3D, 0x3D},
        {0x3F, 0x5A},   {0x5F, 0x7E},     {0xA1, 0xA2},     {0xA4, 0xA4},     {0xA7, 0xA7},
        {0xA9, 0xA9},   {0xAB, 0xAB},     {0xAE, 0xAF},     {0xB2, 0xB3},     {0xB5, 0xB5},
        {0xB9, 0xBB},   {0xBD, 0xBD},     {0xC2, 0xC3},     {0xC5, 0xC5},     {0xD7, 0xD7},
        {0xDC, 0xDC},   {0xE1, 0xE1},     {0xF0, 0xF3},     {0xF5, 0xF7},     {0xFA, 0xFA},
        {0x153, 0x153}, {0x2013, 0x2013}, {0x2018, 0x2019}, {0x2022, 0x2022}, {0x2026, 0x2026},
        {0x60C, 0x60C}, {0x61B, 0x61B},   {0x61F, 0x61F},   {0x621, 0x63A},   {0x640, 0x64A},
        {0x660, 0x669},
    };
    std::wstring chars;
    for (const Range& r : kRanges)
        for (wchar_t c = r.first; c <= r.last; ++c) chars.push_back(c);
    return chars;
}

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    // compare cuts the length to what the text has, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

bool endsWith(const std::wstring& text, const wchar_t* suffix) {
    const std::size_t n = std::char_traits<wchar_t>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Ids are ASCII; anything else makes an id that matches nobody.
std::string narrowId(const std::wstring& id) {
    std::string out;
    for (wchar_t c : id) out.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::wstring widenId(const std::string& id) {
    // Each byte becomes one wide character, which suits ASCII ids only.
    return std::wstring(id.begin(), id.end());
}

}  // namespace

const std::wstring& voteAllowedChars() {
    static const std::wstring chars = makeAllowedChars();
    return chars;
}

std::size_t refusedVoteChar(const std::wstring& text) {
    const std::wstring& allowed = voteAllowedChars();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0 || allowed.find(text[i]) == std::wstring::npos) return i;
    }
    return std::wstring::npos;
}

bool voteCanSend(const std::wstring& question, const VoteOptions& options) {
    return question.size() > 4 &&
           std::none_of(options.begin(), options.end(), [](const std::wstring& o) { return o.empty(); });
}

std::wstring buildVoteQuestion(const std::string& askerId, bool adminsOnly, const std::wstring& question,
                               const VoteOptions& options) {
    std::wstring packet = kQuestionTag + widenId(askerId);
    // The mark follows the id without a separator and so stays in the first field:
    // "VTMG7%AO%^;Lunch?^;" and so on for id 7.
    if (adminsOnly) packet += kAdminsOnly;
    packet += kSeparator + question;
    for (const std::wstring& option : options) packet += kSeparator + option;
    return packet;
}

std::wstring buildVoteResult(const std::string& askerId, const std::wstring& question,
                             const VoteOptions& options, const VoteCounts& counts) {
    // A result carries no administrators' mark; the id, the question and three pairs of option and
    // count make its eight fields.
    std::wstring packet = kQuestionTag + widenId(askerId) + kSeparator + question;
    for (std::size_t i = 0; i < options.size(); ++i)
        packet += kSeparator + options[i] + kSeparator + std::to_wstring(counts[i]);
    return packet;
}

std::wstring buildVoteAnswer(int choice) {
    // The choice is not checked here; countVoteAnswer accepts only the letters of 0 to 2.
    return kAnswerTag + std::wstring(1, static_cast<wchar_t>(L'A' + choice));
}

std::vector<std::wstring> splitVoteFields(const std::wstring& text) {
    std::vector<std::wstring> fields;
    std::size_t from = 0;
    // The search resumes behind the two-character separator, and empty pieces are kept: "a^;^;b"
    // gives "a", "" and "b". An empty text gives one empty field.
    for (std::size_t at; (at = text.find(kSeparator, from)) != std::wstring::npos; from = at + 2)
        fields.push_back(text.substr(from, at - from));
    fields.push_back(text.substr(from));
    return fields;
}

bool parseVoteCount(const std::wstring& field, std::int32_t& count) {
    // Nine digits reach 999999999 at most, so the sum below cannot overflow; `count` is left alone
    // on failure.
    if (field.empty() || field.size() > 9) return false;
    std::int32_t value = 0;
    for (wchar_t c : field) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    count = value;
    return true;
}

VotePacket parseVotePacket(const std::wstring& text) {
    VotePacket packet;
    if (!startsWith(text, kQuestionTag)) return packet;
    std::vector<std::wstring> fields = splitVoteFields(text.substr(4));
    if (fields.size() != 5 && fields.size() != 8) return packet;
    std::wstring asker = fields[0];
    // The mark has to come off here, or the id would not equal the sender's id that onVoteMessage
    // compares it with.
    if (endsWith(asker, kAdminsOnly)) {
        asker.resize(asker.size() - 4);
        packet.adminsOnly = true;
    }
    packet.askerId = narrowId(asker);
    packet.question = fields[1];
    if (fields.size() == 5) {
        packet.options = {fields[2], fields[3], fields[4]};
        packet.kind = VotePacket::Kind::Question;
        return packet;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Options sit in fields 2, 4 and 6, each followed by its count in 3, 5 and 7.
        packet.options[i] = fields[2 + 2 * i];
        if (!parseVoteCount(fields[3 + 2 * i], packet.counts[i])) return VotePacket{};
    }
    packet.kind = VotePacket::Kind::Result;
    return packet;
}

VoteBars voteBars(const VoteCounts& counts) {
    // Summed in 64 bits, because three counts of 999999999 make 2999999997, past INT32_MAX.
    std::int64_t total = 0;
    for (std::int32_t count : counts) total += count;
    VoteBars bars;
    bars.max = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 1, INT32_MAX));
    // Scaling multiplies before it divides, in 64 bits: with three counts of 999999999 each bar
    // stands at 715827882, a third of the maximum.
    for (std::size_t i = 0; i < counts.size(); ++i)
        bars.positions[i] = total > INT32_MAX
                                ? static_cast<std::int32_t>(counts[i] * std::int64_t{INT32_MAX} / total)
                                : counts[i];
    return bars;
}

bool countVoteAnswer(VoteTally& tally, const std::string& voterId, int voterRank, const std::wstring& text) {
    if (text.size() != 5 || !startsWith(text, kAnswerTag)) return false;
    const int choice = text[4] - L'A';
    if (choice < 0 || choice > 2) return false;
    if (tally.adminsOnly && voterRank < 2) return false;
    // The voter is entered only after the other checks, so a malformed or refused answer does not
    // use up the one vote; insert reports false for a voter already in the set.
    if (!tally.voters.insert(voterId).second) return false;
    ++tally.counts[choice];
    return true;
}

}  // namespace app
